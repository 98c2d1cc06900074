#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ScratchFile.h"
#include "WriterSupport.h"
#include "mime/IdMessage.h"

// Messages of every layout the writer knows, with what the program's reader
// gives back after writing them: the round-trip tests write them to memory,
// the integration tests through a real mail server.

using Lines = std::vector<std::string>;

struct TAttachmentSpec {
    std::string name;
    const TScratchFile* file;
    std::string contentId = {};  // makes the message multipart/related
};

struct TRoundTripCase {
    const char* name;
    TIdMessageEncoding encoding;
    std::string attachmentEncoding;
    Lines body;
    std::vector<Lines> textParts;
    std::vector<TAttachmentSpec> attachments;
    // What the reader gives back: the Body, and the text parts' lines (the
    // writer's layout puts empty lines after a part's text, which the reader
    // keeps).
    Lines readBody;
    std::vector<Lines> readTexts;
};

inline std::ostream& operator<<(std::ostream& os, const TRoundTripCase& c) { return os << c.name; }

// The case's name as a test name: letters and digits, "_" for the rest.
std::string TestNameOf(const TRoundTripCase& c);

std::vector<TRoundTripCase> RoundTripCases();
// Fills a fresh message with the case's content and the given subject.
void BuildMessage(const TRoundTripCase& c, TIdMessage& msg, const std::string& subject);
// What differs between a message read back and the case (empty: nothing).
std::vector<std::string> ReadBackDifferences(const TRoundTripCase& c, const TIdMessage& read);
