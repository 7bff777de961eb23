// Name:        options.cpp
// Purpose:     Command line of lkt4sim
// ============================================================================

#include "tools/lkt4sim/options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace lkt4sim
{

namespace
{

// The only rates --rate accepts. ParseLong's bounds of 1200..115200 alone would also let through a
// value between entries, such as 5000, so the value must also be found in this table.
const int kRates[] = { 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200 };

/// Upper bound of the timed faults: beyond a soak run's length.
constexpr double kMaxFaultSeconds = 1000000;

// Accepts only a whole base-10 number with nothing after it, since *end must be the terminator.
// errno is cleared first because strtol sets ERANGE on overflow but never resets it. On failure
// `value` is left untouched. Leading whitespace is still skipped by strtol, but trailing
// characters are not allowed.
bool ParseLong(const char* text, long lo, long hi, long& value)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

// Works like ParseLong but for decimals. isfinite rejects "inf" and "nan", which strtod parses
// without error. strtod also takes exponents and hex forms, so "1e2" passes here as 100 if it lies
// within [lo, hi].
bool ParseDecimal(const char* text, double lo, double hi, double& value)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v) || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

/// "3,5" → numbers in [lo, hi]
template <typename Fn>
bool ParseList(const std::string& text, long lo, long hi, Fn apply)
{
    // Splits on commas and hands each number to `apply` as soon as it parses. So when a later item
    // fails, the earlier items have already been applied.
    std::size_t pos = 0;
    if (text.empty())
        return false;
    // Using `<=` runs one more pass after a trailing comma, which yields an empty item that
    // ParseLong rejects. Example "3,5": comma at 1 gives item "3" and pos 2. The next find misses,
    // so min() gives 3, the item is "5" and pos becomes 4, which ends the loop. Example "3,": the
    // second item is "", which fails.
    while (pos <= text.size())
    {
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        long v = 0;
        if (!ParseLong(text.substr(pos, comma - pos).c_str(), lo, hi, v))
            return false;
        apply(static_cast<int>(v));
        pos = comma + 1;
    }
    return true;
}

bool ParseClock(const std::string& text, std::int64_t& seconds)
{
    // "YYYY-MM-DD HH:MM:SS" or with a "T" between date and time
    CivilTime t;
    char sep = 0;
    char tail = 0;
    // Exactly 7 conversions means nothing followed the seconds. Any trailing character fills
    // `tail` and makes the count 8, which is rejected. %c does not skip whitespace, so `sep` holds
    // the literal character between date and time, which must be a space or 'T'.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%c", &t.year, &t.month, &t.day, &sep,
                    &t.hour, &t.minute, &t.second, &tail) != 7
        || (sep != ' ' && sep != 'T'))
        return false;
    // %2d also accepts a sign, as in "-1", hence the lower-bound checks on hour, minute and
    // second. The day must exist in that month as DaysInMonth reports it for that year.
    if (t.year < 2000 || t.year > 2099 || t.month < 1 || t.month > 12 || t.day < 1
        || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59
        || t.hour < 0 || t.minute < 0 || t.second < 0)
        return false;
    seconds = ToSeconds(t);
    return true;
}

// Ids start at 1000 so they can never equal the ':' or '?' that getopt_long returns on errors. `id
// >= kRate` then tells a matched long option from an error.
enum OptionId
{
    kRate = 1000, kLink, kDevice, kPeriod, kFiles, kRecords, kFilePeriod, kTranscript, kSeed,
    kAbsent, kNumber, kVersionText, kClock, kStatus, kCrlf, kModeTrm4810, kRegistering,
    kErrorItems, kLfBeforeOk, kSilentAfter, kTrickleMs, kGarbageMs, kHangupAfter, kReplyDelayMs,
    kExitWithParent, kCommandTimeout, kFirstRecord, kHelp,
    kFreeRun, kMalformedEvery, kExtraLineAfter, kExtraLineText, kHangupMidReply,
    kFileName, kCutRecord, kDropInRecord, kGarbageBurst, kGarbageBurstAfter,
    kExtraLines, kExtraLineGapMs, kRefuseWrites, kRefuseWritesEvery,
    kReplugAfter, kAway, kReplugEvery, kMuteAfter, kMuteFor, kLiveValues, kRecordAtRetry
};

// getopt_long requires the all-zero entry at the end. `index` from getopt_long points into this
// array, which is how the option's name is recovered for messages.
const option kLongOptions[] = {
    { "rate", required_argument, nullptr, kRate },
    { "link", required_argument, nullptr, kLink },
    { "device", required_argument, nullptr, kDevice },
    { "period", required_argument, nullptr, kPeriod },
    { "first-record", required_argument, nullptr, kFirstRecord },
    { "files", required_argument, nullptr, kFiles },
    { "records", required_argument, nullptr, kRecords },
    { "file-period", required_argument, nullptr, kFilePeriod },
    { "transcript", required_argument, nullptr, kTranscript },
    { "seed", required_argument, nullptr, kSeed },
    { "absent", required_argument, nullptr, kAbsent },
    { "number", required_argument, nullptr, kNumber },
    { "version-text", required_argument, nullptr, kVersionText },
    { "clock", required_argument, nullptr, kClock },
    { "status", required_argument, nullptr, kStatus },
    { "crlf", no_argument, nullptr, kCrlf },
    { "mode-trm4810", no_argument, nullptr, kModeTrm4810 },
    { "registering", no_argument, nullptr, kRegistering },
    { "error-items", required_argument, nullptr, kErrorItems },
    { "lf-before-ok", no_argument, nullptr, kLfBeforeOk },
    { "silent-after", required_argument, nullptr, kSilentAfter },
    { "trickle-ms", required_argument, nullptr, kTrickleMs },
    { "garbage-ms", required_argument, nullptr, kGarbageMs },
    { "hangup-after", required_argument, nullptr, kHangupAfter },
    { "reply-delay-ms", required_argument, nullptr, kReplyDelayMs },
    { "command-timeout", required_argument, nullptr, kCommandTimeout },
    { "exit-with-parent", no_argument, nullptr, kExitWithParent },
    { "help", no_argument, nullptr, kHelp },
    { "free-run", no_argument, nullptr, kFreeRun },
    { "malformed-every", required_argument, nullptr, kMalformedEvery },
    { "extra-line-after", required_argument, nullptr, kExtraLineAfter },
    { "extra-line-text", required_argument, nullptr, kExtraLineText },
    { "extra-lines", required_argument, nullptr, kExtraLines },
    { "extra-line-gap-ms", required_argument, nullptr, kExtraLineGapMs },
    { "refuse-writes", no_argument, nullptr, kRefuseWrites },
    { "refuse-writes-every", required_argument, nullptr, kRefuseWritesEvery },
    { "hangup-mid-reply", required_argument, nullptr, kHangupMidReply },
    { "file-name", required_argument, nullptr, kFileName },
    { "cut-record", required_argument, nullptr, kCutRecord },
    { "drop-in-record", required_argument, nullptr, kDropInRecord },
    { "record-at-retry", no_argument, nullptr, kRecordAtRetry },
    { "garbage-burst", required_argument, nullptr, kGarbageBurst },
    { "garbage-burst-after", required_argument, nullptr, kGarbageBurstAfter },
    { "replug-after", required_argument, nullptr, kReplugAfter },
    { "away", required_argument, nullptr, kAway },
    { "replug-every", required_argument, nullptr, kReplugEvery },
    { "mute-after", required_argument, nullptr, kMuteAfter },
    { "mute-for", required_argument, nullptr, kMuteFor },
    { "live-values", required_argument, nullptr, kLiveValues },
    { nullptr, 0, nullptr, 0 },
};

/// "K=NAME": card file K gets NAME, which may be anything but empty or hold a line end.
bool ParseFileName(const std::string& text, CardConfig& card)
{
    // Only the first '=' splits the text, so the name itself may contain further '=' characters.
    // Example "2=BOOK.TXT" gives file 2 the name BOOK.TXT. K uses the same 1..9999 range that
    // --files allows.
    const std::size_t equals = text.find('=');
    long number = 0;
    if (equals == std::string::npos || !ParseLong(text.substr(0, equals).c_str(), 1, 9999, number))
        return false;
    const std::string name = text.substr(equals + 1);
    // An empty name, or one holding CR or LF, is refused before anything is stored in the card.
    if (name.empty() || name.find_first_of("\r\n") != std::string::npos)
        return false;
    card.names[static_cast<int>(number)] = name;
    return true;
}

/// "K=V1:V2:...": the live values of thermometer K, plain decimals within the sensor's range.
bool ParseLiveValues(const std::string& text, std::array<std::vector<double>, kSensorCount>& live)
{
    // Example "3=25.0:31.2:-5.5" stores {25.0, 31.2, -5.5} at index 2. Nothing after '=' gives an
    // empty item, which ParseDecimal rejects.
    const std::size_t equals = text.find('=');
    long sensor = 0;
    if (equals == std::string::npos || !ParseLong(text.substr(0, equals).c_str(), 1, kSensorCount, sensor))
        return false;
    std::vector<double> values;
    // Uses the same `<=` walk as ParseList, so a trailing ':' produces an empty item and fails.
    for (std::size_t pos = equals + 1; pos <= text.size();)
    {
        const std::size_t colon = std::min(text.find(':', pos), text.size());
        const std::string item = text.substr(pos, colon - pos);
        double v = 0;
        // strtod alone would take "inf", "0x1p4" or "1e2" too
        if (item.find_first_not_of("0123456789.+-") != std::string::npos
            || !ParseDecimal(item.c_str(), -55, 125, v))
            return false;
        values.push_back(v);
        pos = colon + 1;
    }
    // The whole vector is replaced, so giving the same K again replaces its earlier values rather
    // than appending to them.
    live[static_cast<std::size_t>(sensor - 1)] = std::move(values);
    return true;
}

// Rounds to the nearest microsecond: 0.0015 s gives 1500. Even kMaxFaultSeconds (1e6 s) is only
// 1e12 µs, which fits in 64 bits.
Micros SecondsToMicros(double seconds)
{
    return static_cast<Micros>(std::llround(seconds * kMicrosPerSecond));
}

Micros MillisToMicros(long ms)
{
    // The cast comes before the multiply, so 3600000 ms gives 3.6e9 µs without overflowing a
    // 32-bit long.
    return static_cast<Micros>(ms) * 1000;
}

} // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
    DeviceConfig& device = options.device;
    // Status and the three fault flags are collected locally and folded in after the loop. That
    // way --mode-trm4810, --registering and --error-items set their items whatever their order
    // relative to --status.
    std::array<int, 7> status = device.status;
    bool trm4810 = false, registering = false;
    std::array<bool, 3> errorItems = {};
    // --file-period is held here because its default depends on the final device.period, which may
    // appear later on the command line.
    long filePeriod = 0;
    // Needed because a --mute-for of 0 is a valid value, so muteFor alone cannot show whether the
    // option was given.
    bool muteForGiven = false;

    // Resetting optind makes getopt start again from argv[1] if ParseOptions runs more than once
    // in one process. opterr = 0 stops getopt from printing its own messages; every problem is
    // reported through `error` instead.
    optind = 1;
    opterr = 0;
    int id = 0;
    int index = -1;
    // There are no short options. The leading ':' in the option string makes a missing argument
    // come back as ':' rather than '?', so the two cases get different messages.
    while ((id = getopt_long(argc, argv, ":", kLongOptions, &index)) != -1)
    {
        // A matched long option is named from the table. For an error, `index` is still -1, so the
        // message falls back to the command-line word just consumed, argv[optind - 1].
        const std::string name = id >= kRate && index >= 0
            ? std::string("--") + kLongOptions[index].name
            : std::string(optind > 0 && optind <= argc ? argv[optind - 1] : "");
        // Reset on every pass so that a later error cannot reuse the index of an earlier, valid
        // option.
        index = -1;
        const char* arg = optarg;
        long n = 0;
        double seconds = 0;
        bool ok = true;
        switch (id)
        {
        case kRate:
            // The range check comes first, so the table lookup only runs on a number that parsed.
            ok = ParseLong(arg, 1200, 115200, n)
                && std::find(std::begin(kRates), std::end(kRates), n) != std::end(kRates);
            device.rate = static_cast<int>(n);
            break;
        case kLink: options.link = arg; break;
        case kDevice: options.devicePath = arg; break;
        case kPeriod:
            // The lower bound of 0.001 s is 1000 µs. The upper bound of 86399 s is one second
            // short of a day.
            ok = ParseDecimal(arg, 0.001, 86399, seconds);
            device.period = SecondsToMicros(seconds);
            break;
        case kFirstRecord:
            ok = ParseDecimal(arg, 0, 86399, seconds);
            device.firstRecord = SecondsToMicros(seconds);
            break;
        case kFiles: ok = ParseLong(arg, 0, 9999, n); device.card.files = static_cast<int>(n); break;
        case kRecords:
            // Each file's record count is capped at 1000000. The product with --files is limited
            // further after the loop.
            ok = ParseLong(arg, 0, 1000000, n);
            device.card.records = static_cast<std::uint32_t>(n);
            break;
        case kFilePeriod:
            // The flag is set even before the value is known to be good. A bad value still ends
            // parsing through `ok`.
            ok = ParseLong(arg, 1, 86399, filePeriod);
            options.filePeriodGiven = true;
            break;
        case kTranscript: options.transcript = arg; break;
        case kSeed:
        {
            char* end = nullptr;
            errno = 0;
            device.seed = std::strtoull(arg, &end, 10);
            // strtoull accepts a leading '-' and negates the result, wrapping it to a huge value.
            // Checking arg[0] rejects "-1" instead of turning it into such a seed.
            ok = errno == 0 && end != arg && *end == '\0' && arg[0] != '-';
            break;
        }
        case kAbsent:
            // Thermometers are numbered from 1 on the command line, so s - 1 is the array index.
            // Example "3,5" marks indexes 2 and 4.
            ok = ParseList(arg, 1, kSensorCount, [&](int s) { device.absent[s - 1] = true; });
            break;
        case kNumber: device.number = arg; break;
        case kVersionText: device.version = arg; break;
        case kClock:
            ok = ParseClock(arg, device.clock);
            options.clockGiven = true;
            break;
        case kStatus:
            // The value must be exactly seven characters, each '0' or '1'. Example "0001000" gives
            // {0,0,0,1,0,0,0}. The loop writes only when the check passed.
            ok = std::string(arg).size() == 7
                && std::string(arg).find_first_not_of("01") == std::string::npos;
            for (int k = 0; ok && k < 7; ++k)
                status[k] = arg[k] - '0';
            break;
        case kCrlf: device.crlf = true; break;
        case kModeTrm4810: trm4810 = true; break;
        case kRegistering: registering = true; break;
        case kErrorItems:
            // Only items 5, 6 and 7 are accepted, stored at 0..2. After the loop they become
            // status indexes 4..6.
            ok = ParseList(arg, 5, 7, [&](int k) { errorItems[k - 5] = true; });
            break;
        case kLfBeforeOk: device.lfBeforeOk = true; break;
        case kSilentAfter: ok = ParseLong(arg, 0, 1000000000, device.silentAfter); break;
        case kHangupAfter: ok = ParseLong(arg, 0, 1000000000, device.hangupAfter); break;
        case kTrickleMs:
            ok = ParseLong(arg, 1, 600000, n);
            device.trickle = MillisToMicros(n);
            break;
        case kGarbageMs:
            ok = ParseLong(arg, 1, 3600000, n);
            device.garbageEvery = MillisToMicros(n);
            break;
        case kReplyDelayMs:
            ok = ParseLong(arg, 0, 600000, n);
            device.replyDelay = MillisToMicros(n);
            break;
        case kExitWithParent: options.exitWithParent = true; break;
        case kCommandTimeout:
            ok = ParseDecimal(arg, 0.001, 86399, seconds);
            device.commandTimeout = SecondsToMicros(seconds);
            break;
        case kHelp: options.help = true; break;
        case kFreeRun: device.freeRun = true; break;
        case kMalformedEvery: ok = ParseLong(arg, 1, 1000000000, device.malformedEvery); break;
        case kExtraLineAfter: ok = ParseLong(arg, 0, 1000000000, device.extraLineAfter); break;
        case kExtraLines: ok = ParseLong(arg, 1, 100000, device.extraLines); break;
        case kExtraLineGapMs:
            ok = ParseLong(arg, 0, 3600000, n);
            device.extraLineGap = MillisToMicros(n);
            break;
        // --refuse-writes and --refuse-writes-every write the same field, so whichever comes last
        // on the command line wins. --refuse-writes means every single write.
        case kRefuseWrites: device.refuseWritesEvery = 1; break;
        case kRefuseWritesEvery:
            ok = ParseLong(arg, 1, 1000000, n);
            device.refuseWritesEvery = n;
            break;
        case kExtraLineText:
            // The text is stored before the check. A CR or LF in it fails the option, since it
            // must go out as a single line.
            device.extraLine = arg;
            ok = device.extraLine.find_first_of("\r\n") == std::string::npos;
            break;
        case kHangupMidReply: ok = ParseLong(arg, 0, 1000000000, device.hangupMidReply); break;
        case kFileName: ok = ParseFileName(arg, device.card); break;
        case kCutRecord: ok = ParseLong(arg, 1, 1000000000, device.cutRecord); break;
        case kDropInRecord: ok = ParseLong(arg, 1, 1000000000, device.dropInRecord); break;
        case kRecordAtRetry: device.recordAtRetry = true; break;
        case kGarbageBurst: ok = ParseLong(arg, 1, 100000000, device.garbageBurst); break;
        case kGarbageBurstAfter: ok = ParseLong(arg, 0, 1000000000, device.garbageBurstAfter); break;
        case kReplugAfter:
            ok = ParseDecimal(arg, 0, kMaxFaultSeconds, seconds);
            options.replugAfter = SecondsToMicros(seconds);
            break;
        case kAway:
            ok = ParseDecimal(arg, 0, kMaxFaultSeconds, seconds);
            options.away = SecondsToMicros(seconds);
            break;
        case kReplugEvery:
        {
            // "S" or "MIN,MAX"
            const std::string text = arg;
            const std::size_t comma = text.find(',');
            double high = 0;
            // "10" gives 10 s for both bounds. "10,20" gives a minimum of 10 s and a maximum of 20
            // s. MAX is parsed with `seconds` as its lower bound, so "20,10" fails, and so does
            // "10," with its empty second part.
            ok = ParseDecimal(text.substr(0, comma).c_str(), 0, kMaxFaultSeconds, seconds) &&
                 (comma == std::string::npos ||
                  (ParseDecimal(text.substr(comma + 1).c_str(), seconds, kMaxFaultSeconds, high)));
            options.replugEvery = SecondsToMicros(seconds);
            options.replugEveryMax = comma == std::string::npos ? options.replugEvery : SecondsToMicros(high);
            break;
        }
        case kMuteAfter:
            ok = ParseDecimal(arg, 0, kMaxFaultSeconds, seconds);
            device.muteAfter = SecondsToMicros(seconds);
            break;
        case kMuteFor:
            ok = ParseDecimal(arg, 0, kMaxFaultSeconds, seconds);
            device.muteFor = SecondsToMicros(seconds);
            muteForGiven = true;
            break;
        case kLiveValues: ok = ParseLiveValues(arg, device.liveValues); break;
        // Reached for a known option given without its value, thanks to the leading ':' in the
        // option string.
        case ':':
            error = "option " + name + " needs a value";
            return false;
        // Covers '?' for an unknown option and any single-letter option, since none are defined.
        default:
            error = "unknown option " + name;
            return false;
        }
        if (!ok)
        {
            // `arg` is null for options that take no value, hence the guard.
            error = "bad value for " + name + ": " + (arg ? arg : "");
            return false;
        }
    }
    // Any word left over after the options, such as a stray path, is an error; this tool takes no
    // positional arguments.
    if (optind < argc)
    {
        error = std::string("unexpected argument ") + argv[optind];
        return false;
    }

    // The card is written out at start-up, a few microseconds per record.
    if (static_cast<long long>(device.card.files) * device.card.records > 2000000)
    {
        error = "--files x --records must stay within 2000000";
        return false;
    }

    // The burst counts as given when its size is above 0, and the command number counts as given
    // when it is 0 or more. The two must be given together or not at all.
    if ((device.garbageBurst > 0) != (device.garbageBurstAfter >= 0))
    {
        error = "--garbage-burst and --garbage-burst-after go together";
        return false;
    }
    // Both fields start at -1 in Options, so each is given exactly when it is 0 or more.
    if ((options.replugAfter >= 0) != (options.away >= 0))
    {
        error = "--replug-after and --away go together";
        return false;
    }
    if (options.replugEvery >= 0 && options.replugAfter < 0)
    {
        error = "--replug-every needs --replug-after and --away";
        return false;
    }
    // A non-empty devicePath means a real serial port is used instead of a pty.
    if (options.replugAfter >= 0 && !options.devicePath.empty())
    {
        error = "--replug-after needs a pty: a real --device cannot be unplugged";
        return false;
    }
    // A negative muteAfter counts as unset here.
    if (muteForGiven && device.muteAfter < 0)
    {
        error = "--mute-for needs --mute-after";
        return false;
    }
    // A thermometer cannot be both absent and given live values.
    for (int k = 0; k < kSensorCount; ++k)
        if (device.absent[k] && !device.liveValues[k].empty())
        {
            error = "thermometer " + std::to_string(k + 1) + " is both --absent and given --live-values";
            return false;
        }

    // These flags can only set items to 1, never clear them, and they override whatever --status
    // set at the same index.
    if (trm4810)
        status[1] = 1;
    if (registering)
        status[2] = 1;
    for (int k = 0; k < 3; ++k)
        if (errorItems[k])
            status[4 + k] = 1;
    device.status = status;
    // The default is derived from the final device.period, after every --period on the command
    // line has been applied.
    device.card.periodSeconds = options.filePeriodGiven ? filePeriod : DefaultFilePeriod(device.period);
    return true;
}

std::string UsageText()
{
    // main prints this unchanged for --help.
    return
R"(Usage: lkt4sim [OPTION]...
Simulates an LKT4 eight-channel temperature logger on a pseudo-terminal.
The first line printed is the path of the port to open (the pty slave, or
--device). Runs until SIGINT or SIGTERM.

Line:
  --rate R            the logger's rate: 1200, 2400, 4800, 9600, 19200, 38400,
                      57600 or 115200 bit/s (default 115200), 8N1. At any other
                      rate set on the port it sends a few noise bytes instead of
                      each record or reply, and acts on no command.
  --link PATH         also make PATH a symlink to the pty slave (parent folders
                      are created); removed on exit
  --device PATH       use this real serial device, set raw at --rate, instead
                      of a pty
  --transcript FILE   log every byte received (RX) and sent (TX), with ms since
                      start and the rate set on the port; escaped text
  --exit-with-parent  end as on SIGTERM when the process (strictly: the thread)
                      that started it ends, so a crashed test leaves no simulator

Measurements:
  --period S          seconds between records, fractional allowed (default 1);
                      ATS501> shows it rounded to whole seconds, at least 1
  --first-record S    seconds from the port's opening to the first record
                      (default: one period)
  --seed N            seed of the temperature curves and noise (default 1)
  --absent LIST       absent thermometers, e.g. 3,5: their value is ---.--
  --live-values K=V1:V2:...
                      thermometer K of the live stream reads V1, V2, ... in turn,
                      one per record, cycling (e.g. 3=25.0:31.2:-5.5; each within
                      -55..125); card files keep their curves; repeatable
  --clock "YYYY-MM-DD HH:MM:SS"
                      start the device clock here (default: PC local time)
  --status DIGITS     seven 0/1 digits, register 500 items 1..7 at start
                      (default 0001000: no cycle, START/STOP button active)
  --number TEXT       device number for AT/N (default LKT4-0042)
  --version-text TEXT firmware version for AT/V (default 2.06)
  --crlf              end replies with CR LF instead of CR
  --command-timeout S leave command mode by itself after S seconds without a
                      command, as if "ATO" had come (default: never)

SD card:
  --files N           measurement files on the card (default 3)
  --records M         measurements per file (default 20); files x records at
                      most 2000000
  --file-period S     whole seconds between a file's measurements (default:
                      --period rounded, at least 1)
  --file-name K=NAME  card file K (from 1) is called NAME instead of P000000K.TXT,
                      e.g. BOOK.TXT for an entry that holds "OK"; repeatable

Faults:
  --mode-trm4810      status item 2 = 1 (device in TRM4810 mode)
  --registering       status item 3 = 1 (thermometer registration runs)
  --error-items LIST  any of 5,6,7: SD write error, thermometer read error,
                      skipped cycles
  --lf-before-ok      answer "+++" with LF, "OK", CR
  --silent-after K    after K commands (escapes included) answer nothing more
                      and stop streaming
  --hangup-after K    when command K+1 arrives: close the pty, remove the link
                      and exit (status 0)
  --trickle-ms X      send every reply one byte every X ms
  --reply-delay-ms X  start every reply X ms after its command
  --garbage-ms X      while streaming, a short burst of noise bytes every X ms
  --free-run          records keep the schedule of the logger's own start (plus
                      --first-record), not of the port's opening or of "ATO":
                      an escape can meet a record half sent
  --malformed-every N every N-th record is malformed: by turns one without its
                      "T4=" key, one whose "T8=" value lacks its "C"
  --extra-line-after K
                      the reply to command K+1 (escapes included) comes after
                      an unsolicited line (--extra-line-text, default RTC ALARM)
  --extra-line-text T the text of that line
  --extra-lines N     N such lines instead of one (default 1)...
  --extra-line-gap-ms MS
                      ...MS apart, the reply MS after the last of them
  --refuse-writes     answer every write (status, period, clock) with ERROR
  --refuse-writes-every N
                      answer every N-th write command with ERROR (a clock write
                      is two commands)
  --hangup-mid-reply K
                      send half the reply to command K+1, no terminator, then
                      close the pty, remove the link and exit (status 0)
  --cut-record K      in every record transfer, record line K stops halfway and
                      its CR follows at once; the transfer goes on
  --drop-in-record K  in every record transfer, record line K stops halfway
                      without CR and the logger falls silent for good
  --record-at-retry   while streaming, a measurement falls due as each
                      "PLIK_RETRY" comes in: its live record (the next number,
                      the clock's time) goes out whole before the first line of
                      the transfer
  --garbage-burst N   N random bytes (any value: CR, NUL and letters too; from
                      --seed) in one burst right after the reply to command
                      --garbage-burst-after K (escapes included), sent as fast as
                      the far end reads them; with it, output waits for room on
                      the line instead of being lost
  --garbage-burst-after K
                      the command whose reply the burst follows (default: none)
  --mute-after S      S seconds after the port was first opened, fall silent: no
                      records, no answer to anything (a line already begun ends)
  --mute-for S        ...for S seconds (default 0: for ever); then records come
                      again from one period later, none caught up, and commands
                      are answered
  --replug-after S    S seconds after the port was first opened, unplug once:
                      close the pty (the port hangs up) and remove the link...
  --away S            ...and S seconds later plug in again on a new pty, the
                      link pointing to it (the new path is printed nowhere: use
                      --link). The logger keeps its counter and clock, and streams
                      when the port is opened again. Not with --device
  --replug-every S[,MAX]
                      ...and unplug again S seconds after each later opening of
                      the port (with MAX: a time between S and MAX drawn from
                      --seed each time), coming back --away seconds later

Protocol (every reply ends with CR, or CR LF with --crlf):
  "+++"  -> "OK" and command mode. In command mode, each command ended by CR:
  ATO -> OK (streaming again)       ATS500> -> AT$S500< 1=a 2=b ... 7=g
  ATS500= 1=a 2=b ... 7=g -> OK     ATS501> / ATS501=HH:MM:SS (period)
  ATS502> cycle start date          ATS503> cycle start time
  ATS504> measurement counter       ATS505> cycle file
  AT$S230=HH:MM:SS, ATS230> clock   AT$S231=YYYY-MM-DD-W, ATS231> date
  AT/N, AT/V identity               anything else -> ERROR
  While streaming: PLIK_LIST, PLIK_RETRY name;first;last, OKF (next line).
)";
}

} // namespace lkt4sim
