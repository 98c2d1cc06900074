#pragma once

#include <initializer_list>
#include <string>

// Every fixed message text the program shows, kept as the bytes it displays:
// windows-1251, so the German umlauts come out as the stored letters
// (0xE4 shows as "д", 0xFC as "ь", 0xF6 as "ц").
namespace FixedTexts {

inline constexpr const char* StreamReadError = "Stream-Lesefehler";
inline constexpr const char* StreamWriteError = "Stream-Schreibfehler";
inline constexpr const char* FileOpenError =
    "Datei %s kann nicht ge\xF6"
    "ffnet werden. %s";
inline constexpr const char* FileCreateError = "Datei \"%s\" kann nicht erstellt werden. %s";
inline constexpr const char* FileWriteError = "Stream-Schreibfehler in Datei \"%s\". %s";
inline constexpr const char* FileDamagedError =
    "Stream-Schreibfehler in Datei \"%s\"; die Datei ist jetzt m\xF6glicherweise besch\xE4"
    "digt. %s";
inline constexpr const char* InvalidInteger = "'%s' ist kein g\xFCltiger Integerwert";
inline constexpr const char* ListIndexError =
    "Listenindex \xFC"
    "berschreitet das Maximum (%d)";
inline constexpr const char* AssignError = "%s kann nicht zu %s zugewiesen werden";

inline constexpr const char* MaxLineLengthExceeded =
    "Max. Zeilenl\xE4nge \xFC"
    "berschritten.";
inline constexpr const char* ConnClosedGracefully = "Die Verbindung wurde erfolgreich geschlossen.";
inline constexpr const char* SocketError = "Socket-Fehler # %d\r\n%s";
inline constexpr const char* ReadTimeout =
    "Zeit\xFC"
    "berschreitung beim Lesen";
inline constexpr const char* WriteTimeout =
    "Zeit\xFC"
    "berschreitung beim Schreiben";
inline constexpr const char* ConnectTimeout =
    "Zeit\xFC"
    "berschreitung beim Verbinden";
inline constexpr const char* ReplyTimeout =
    "Zeit\xFC"
    "berschreitung beim Lesen der Antwort";
inline constexpr const char* ReplyTooLong =
    "Max. Antwortl\xE4nge \xFC"
    "berschritten.";
inline constexpr const char* MoreReplyLines = "... (%d weitere Zeilen)";
inline constexpr const char* LineBreakInField = "Zeilenumbruch im Feld \"%s\" ist nicht zul\xE4ssig";
inline constexpr const char* MessageTooLarge =
    "Nachricht %d ist gr\xF6\xDF"
    "er als %d Bytes";
inline constexpr const char* TooManyMessages =
    "Nachrichtenanzahl %d ist gr\xF6\xDF"
    "er als %d";
inline constexpr const char* FetchTooLarge =
    "Nachrichten sind zusammen gr\xF6\xDF"
    "er als %d Bytes";
inline constexpr const char* NotARegularFile = "Keine regul\xE4re Datei";
inline constexpr const char* NotConnected = "Nicht verbunden.";
inline constexpr const char* HostNotFound = "Host nicht gefunden: %s";

// The message model.
inline constexpr const char* AtOutsideAddress = "@ Outside-Adresse";
inline constexpr const char* UnevenSizeInDecodeToStream =
    "Ungleichm\xE4\xDFige Gr\xF6\xDF"
    "e in DecodeToStream.";
inline constexpr const char* UnevenSizeInEncode =
    "Ungleichm\xE4\xDFige Gr\xF6\xDF"
    "e in Encode.";

// Message parts, the message object and its reader.
inline constexpr const char* MessageEncoderNotFound = "Botschafts-Encoder nicht gefunden";
inline constexpr const char* CanNotCreateMessagePart =
    "TIdMessagePart kann nicht erzeugt werden. Verwenden Sie abgeleitete Klassen. ";
inline constexpr const char* AttachmentSaveError = "Fehler beim Speichern der Anlage.";
inline constexpr const char* UnknownMessagePartType = "Unbekannter Typ von Botschaftsteil.";
inline constexpr const char* TooManyMessageParts = "Mehr als %d Botschaftsteile.";
inline constexpr const char* UnrecognisedUUEScheme = "Nicht erkannter UUE-Codierungsschema.";
inline constexpr const char* TimeZoneInfoFailed =
    "Das Einlesen der Informationen \xFC"
    "ber die Zeitzone ist fehlgeschlagen.";

// The message writer.
inline constexpr const char* EncodingText = "Text wird codiert";
inline constexpr const char* EncodingAttachment = "Anlage wird codiert";
inline constexpr const char* UUOnlyBodyAndAttachments = "Ung\xFCltige Codierung. UU gestattet nur Rumpf und Anlage";

}  // namespace FixedTexts

// Fills the "%s" and "%d" places of a fixed text, in order, with the given
// texts (numbers are passed already turned into text).
std::string FormatFixed(const char* format, std::initializer_list<std::string> args);

// The platform's text of a system error number (strerror).
std::string SystemErrorText(int errorCode);
