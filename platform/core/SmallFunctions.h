// Small functions shared by many units: fixed-width string fields, string handles and byte
// comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Handles.h"

class CStream_AC;

// Reads a length-prefixed string kept in a field of fieldSize + 1 bytes (a length byte and
// fieldSize bytes of room): a length of fieldSize or more fails with paramErr; the unused room is
// skipped, so the position ends fieldSize + 1 bytes further on.
std::string ReadFixedPascalString(CStream_AC& stream, uint8_t fieldSize);

// A new handle holding the string as the classic length-prefixed form (length byte, then the
// bytes, at most 255); memFullErr when there is no memory.
Handle NewStringHandle(const std::string& text);

// True when the first length bytes of a and b are equal (a length of 0 gives true).
bool EqualBytes(const void* a, const void* b, size_t length);
