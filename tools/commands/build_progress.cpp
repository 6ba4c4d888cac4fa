/*
 * Counts finished clips and shows the count on standard error, as a bar redrawn in place or as
 * numbered lines. Clips may be reported from several threads: one mutex guards the counters and
 * the drawing, and the helpers ending in Locked expect it held. A message wipes the bar before it
 * prints, so the two never share a line.
 */
#include "commands/build_progress.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "base/count_text.h"
#include "base/shown_text.h"
#include "catalog/text_escape.h"

namespace adlib_tool {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Rounds to the nearest second, so 59.6 reads 1:00; minutes are not folded into hours, so 3600
// reads 60:00.
std::string Clock(double seconds) {
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

BuildProgress::BuildProgress(std::size_t total, bool bar, bool verbose)
    : total_(total), bar_(bar), verbose_(verbose), start_(std::chrono::steady_clock::now()), lastDraw_(start_) {}

void BuildProgress::converted(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (bar_) {
        // The last clip forces a draw, or the redraw interval could leave the bar short of the
        // full count.
        drawLocked(done_ == total_);
    } else {
        // One piece, so the unbuffered stream writes the line at once.
        std::cerr << ("[" + std::to_string(done_) + "/" + std::to_string(total_) + "] converted " +
                      EscapeBytes(fileName) + "\n")
                  << std::flush;
    }
}

void BuildProgress::upToDate() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (bar_) drawLocked(done_ == total_);
}

void BuildProgress::failed(const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    clearLocked();
    std::cerr << (bar_ ? "" : "[" + std::to_string(done_) + "/" + std::to_string(total_) + "] ") + message + "\n";
    if (bar_) drawLocked(true);
}

void BuildProgress::say(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    clearLocked();
    std::cerr << line + "\n";
    if (bar_ && done_ > 0) drawLocked(true);
}

void BuildProgress::note(const std::string& line, bool routine) {
    if (routine && !verbose_) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++heldBack_;
        return;
    }
    // say() takes the same mutex, which is not recursive, so it must not be held here.
    say(line);
}

void BuildProgress::end() {
    std::lock_guard<std::mutex> lock(mutex_);
    clearLocked();
    if (heldBack_ == 0) return;
    std::cerr << "note: " << Counted(heldBack_, "short clip", "short clips")
              << " measured ungated over " << (heldBack_ == 1 ? "its" : "their")
              << " length (under 0.4 s, too short for the gate); --verbose lists them\n";
    // A second end() then does not repeat the note.
    heldBack_ = 0;
}

void BuildProgress::clearLocked() {
    if (!drawn_) return;
    WriteTerminalControl("\r\033[K");
    drawn_ = false;
}

void BuildProgress::drawLocked(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastDraw_ < kRedrawEvery) return;
    lastDraw_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // Rounds down: 10 of 45 fills 30 * 10 / 45 = 6 cells. A total of zero shows a full bar instead
    // of dividing by zero.
    const int filled = total_ ? static_cast<int>(kBarWidth * done_ / total_) : kBarWidth;
    std::string line = "\r[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
                       std::to_string(done_) + "/" + std::to_string(total_);
    // With no clip done the rate would be zero and divide the time left. 20 of 50 clips in 10 s
    // give 2.0 clips/s and 0:15 left.
    if (elapsed > 0.2 && done_ > 0) {
        const double rate = done_ / elapsed;
        char shown[64];
        std::snprintf(shown, sizeof shown, "  %.1f clips/s  %s left", rate, Clock((total_ - done_) / rate).c_str());
        line += shown;
    }
    // Erases what a longer earlier line left behind, as when 10:00 becomes 9:59.
    WriteTerminalControl(line + "\033[K");
    drawn_ = true;
}

}  // namespace adlib_tool
