// The bytes of a construct file of the construct-drawing program, written from its layout, for the
// reader's tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Streams.h"

namespace quillon::test {

// Writes a construct file from its layout: the residues, name, comment, first number and shape,
// and the skipped blocks with strings marked present where asked.
struct ConstructBytes {
  int32_t version = 19;
  std::string residues = "ACGTACGT";
  std::string name = "pUC";
  std::string comment = "a plasmid";
  int32_t firstNumber = 1;
  uint8_t circular = 1;
  int16_t block5Records = 0;
  bool block5Strings = false;
  std::optional<int32_t> residueCount;  // the stored count when not the residues' own

  std::string Build() const {
    CMemoryStream_AC s;
    s.WriteLong(version);
    s.WriteBytes(std::string(20, '\0').data(), 20);
    s.WriteLong(0);
    s.WriteLong(residueCount.value_or(int32_t(residues.size())));
    s.WriteBytes(residues.data(), int64_t(residues.size()));
    s.WriteLong(3);
    s.WriteBytes("xyz", 3);
    // Block 5: records of 96 bytes (version 19) or 92.
    const int recordSize = version == 19 ? 96 : 92;
    std::string records(size_t(block5Records) * recordSize, '\0');
    for (int r = 0; r < block5Records && block5Strings; ++r) {
      records[size_t(r * recordSize + 48 + 3)] = 1;
      records[size_t(r * recordSize + 52 + 3)] = 1;
    }
    s.WriteLong(int32_t(records.size()) + 6 + 2);  // two spare bytes inside the block
    s.WriteLong(0);
    s.WriteShort(block5Records);
    s.WriteBytes(records.data(), int64_t(records.size()));
    s.WriteShort(0);
    for (int r = 0; r < block5Records && block5Strings; ++r) {
      s.WritePString("short");
      s.WriteLong(4);
      s.WriteBytes("long", 4);
    }
    // Block 6: no records.
    s.WriteLong(6);
    s.WriteLong(0);
    s.WriteShort(0);
    // Block 7: a skipped text, one record of 260 bytes with its long string.
    s.WriteLong(2);
    s.WriteBytes("ab", 2);
    s.WriteShort(1);
    std::string record(260, '\0');
    record[259] = 1;
    s.WriteBytes(record.data(), 260);
    s.WriteLong(1);
    s.WriteBytes("z", 1);
    // Block 8: 706 bytes, its two optional parts off.
    s.WriteBytes(std::string(706, '\0').data(), 706);
    s.WritePString(name);
    s.WriteLong(int32_t(comment.size()));
    s.WriteBytes(comment.data(), int64_t(comment.size()));
    s.WriteBytes(std::string(8, '\0').data(), 8);
    s.WriteLong(firstNumber);
    s.WriteByte(circular);
    return s.BytesAsString();
  }
};

}  // namespace quillon::test
