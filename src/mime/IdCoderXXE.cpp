/*
 * Compile-time checks that the xxencode table maps sample characters to their positions and leaves
 * blank and tilde, the decoder's fill, absent.
 */
#include "mime/IdCoderXXE.h"

static_assert(XXECodingTable.size() == 64);
static_assert(XXEDecodeTable['+'] == 0 && XXEDecodeTable['-'] == 1 && XXEDecodeTable['0'] == 2 &&
              XXEDecodeTable['A'] == 12 && XXEDecodeTable['a'] == 38 && XXEDecodeTable['z'] == 63);
static_assert(XXEDecodeTable[' '] == TIdDecoder4to3::Absent && XXEDecodeTable['~'] == TIdDecoder4to3::Absent);
