// Writes the event record files that the aendump tests read: two whole records
// (record_a.bin + record_b.bin = two_records.bin) and a file that ends in a
// partial record. Bytes the dump does not read hold CR, LF and Ctrl-Z, so a
// reader that is not in binary mode on Windows loses its place.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/little_endian.h"
#include "events/aen_record.h"

namespace {

using Record = uint8_t[QV_AEN_RECORD_SIZE];

void FillCommon(Record r, uint32_t sequenceNumber, uint8_t argumentType, const char* description) {
  std::memset(r, 0, QV_AEN_RECORD_SIZE);
  r[2] = '\r';
  r[3] = '\n';
  StoreU32(r + QV_AEN_CONTROLLER_ID, 0x02000001);
  StoreU32(r + QV_AEN_REGISTRATION_ID, 1);
  StoreU32(r + QV_AEN_SEQUENCE_NUMBER, sequenceNumber);
  StoreU32(r + QV_AEN_EVENT_CODE, 0x0067);
  r[26] = 0x1A;
  r[29] = 0x1A;
  r[30] = '\r';
  r[31] = '\n';
  r[QV_AEN_ARGUMENT_TYPE] = argumentType;
  std::strncpy(reinterpret_cast<char*>(r + QV_AEN_DESCRIPTION), description,
               QV_AEN_DESCRIPTION_SIZE - 1);
}

// Argument offsets are written out, not taken from the layout table, so the
// expected texts check the table.

// Type 7, a rebuild half done (LD group at 44, progress at 48), and a
// locale/class pair with names.
void RecordA(Record r) {
  FillCommon(r, 4101, 7, "Rebuild progress on VD 02/2");
  StoreU16(r + QV_AEN_LOCALE, 0x0001);
  r[QV_AEN_CLASS] = static_cast<uint8_t>(-1);
  StoreU16(r + 44 + ld_group::kTargetId, 2);
  r[44 + ld_group::kFirmwareLdNumber] = 2;
  StoreU16(r + 48 + progress_group::kProgress, 32768);
  StoreU16(r + 48 + progress_group::kElapsedSeconds, 754);
}

// Type 9, a 64-bit strip number at 44 with both words in use (LD group at
// 52), and an unnamed class.
void RecordB(Record r) {
  FillCommon(r, 4102, 9, "Unrecoverable medium error during recovery");
  StoreU16(r + QV_AEN_LOCALE, 0x0003);
  r[QV_AEN_CLASS] = static_cast<uint8_t>(-3);
  StoreU64(r + 44, 0x0000000100000005ull);
  StoreU16(r + 52 + ld_group::kTargetId, 1);
  r[52 + ld_group::kFirmwareLdNumber] = 1;
  r[52 + 3] = 0x1A;
}

bool WriteFile(const std::string& path, const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::perror(path.c_str());
    return false;
  }
  const bool written = std::fwrite(a, 1, aSize, file) == aSize && std::fwrite(b, 1, bSize, file) == bSize;
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_aen_fixtures DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  Record a;
  Record b;
  RecordA(a);
  RecordB(b);
  const bool ok = WriteFile(dir + "/two_records.bin", a, sizeof a, b, sizeof b) &&
                  WriteFile(dir + "/trailing_bytes.bin", a, sizeof a, b, 100);
  return ok ? 0 : 1;
}
