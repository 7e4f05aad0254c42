// WAITFOR DELAY 'hh:mm[:ss[.fff]]' waits that long, WAITFOR TIME until that time of
// day (the next one). The wait is cut into short sleeps so that the client's interrupt
// ends it at once, as a cancelled batch.
#include "engine/exec/Engine.h"

#include "engine/exec/EngineErrors.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <thread>

namespace quillmere::engine::exec {

namespace {

// Milliseconds of "hh:mm[:ss[.fff]]" (below 24 hours), nothing when it is not such a time.
std::optional<std::int64_t> timeOfDayMs(std::string_view text) {
    std::int64_t parts[3] = {0, 0, 0};
    std::size_t i = 0;
    int n = 0;
    while (n < 3) {
        std::size_t start = i;
        std::int64_t v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) v = v * 10 + (text[i++] - '0');
        if (i == start) return std::nullopt;
        parts[n++] = v;
        if (i < text.size() && text[i] == ':') {
            ++i;
            continue;
        }
        break;
    }
    if (n < 2) return std::nullopt;
    std::int64_t ms = 0;
    if (i < text.size() && text[i] == '.' && n == 3) {
        ++i;
        int digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (digits < 3) ms = ms * 10 + (text[i] - '0');
            ++digits;
            ++i;
        }
        for (; digits < 3; ++digits) ms *= 10;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size() || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + ms;
}

}  // namespace

void Engine::waitFor(const ast::Stmt& s, Frame& f) {
    SqlType t;
    Value v = evaluate(s, 1, *s.expr, f, nullptr, &t);
    if (v.isNull()) return;
    std::string text = v.kind == ValueKind::Text ? v.bytes : std::string();
    std::optional<std::int64_t> ms = timeOfDayMs(text);
    if (!ms) throw RuntimeError{qmError(148, {text})};
    std::int64_t wait = *ms;
    if (s.name == "time") {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::int64_t nowMs = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000LL;
        wait = *ms - nowMs;
        if (wait < 0) wait += 24LL * 3600 * 1000;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
    while (true) {
        checkInterrupt();
        auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
    }
}

}  // namespace quillmere::engine::exec
