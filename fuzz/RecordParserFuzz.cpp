// The measurement record scanner on any bytes from the serial line.
#include <cstdint>
#include <cstring>

#include "text/LoggerText.h"
#include "fuzz/FuzzCheck.h"
#include "measure/RecordParser.h"

namespace
{
void CheckScan(const char* text, std::size_t size, const RecordScan& scan)
{
    FUZZ_CHECK(scan.consumed <= size);
    if (!scan.complete)
    {
        // Incomplete text is kept, unless a NUL makes it hopeless.
        FUZZ_CHECK(scan.consumed == 0 || text[scan.consumed - 1] == '\0');
        return;
    }
    // A record ends at the "C" of its "T8=" reading, or at a line end that comes first; one
    // whose "T8=" is damaged ends where the next record's "N:" begins, without a T8 field.
    FUZZ_CHECK(scan.consumed > 0);
    const char last = text[scan.consumed - 1];
    const bool damaged = scan.consumed + 1 < size && text[scan.consumed] == 'N' && text[scan.consumed + 1] == ':' &&
                         scan.fields[LAST_MEASUREMENT_COLUMN].empty();
    FUZZ_CHECK(damaged || last == 'C' || last == '\r' || last == '\n');
    FUZZ_CHECK(std::memchr(text, '\0', scan.consumed) == nullptr);
    for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
    {
        const std::string_view field = scan.fields[col];
        if (field.empty())
            continue;
        // A view into this record, its own key first, trimmed, short enough for a cell.
        // A field directly followed by the next key gives up its last character to the
        // separator, even when that is the key's own "=".
        FUZZ_CHECK(field.data() >= text && field.data() + field.size() <= text + scan.consumed);
        FUZZ_CHECK(field.size() <= static_cast<std::size_t>(FIELD_TEXT_MAX));
        const std::string_view key = RECORD_KEYS[col];
        FUZZ_CHECK(field.substr(0, key.size() - 1) == key.substr(0, key.size() - 1));
        FUZZ_CHECK(!IsSpace(field.back()));
    }
    FUZZ_CHECK(damaged || !scan.fields[LAST_MEASUREMENT_COLUMN].empty());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    CheckScan(text, size, ScanMeasurementRecord(text, size));

    // Every record in the text, as the stream takes them; what stays pending must not
    // hold a complete record by itself.
    const std::size_t used = ForEachMeasurementRecord(text, size, [&](const RecordScan& scan) {
        FUZZ_CHECK(scan.complete);
        const std::string_view t8 = scan.fields[LAST_MEASUREMENT_COLUMN];
        FUZZ_CHECK(t8.empty() || t8.data() >= text);
    });
    FUZZ_CHECK(used <= size);
    FUZZ_CHECK(!ScanMeasurementRecord(text + used, size - used).complete);
    return 0;
}
