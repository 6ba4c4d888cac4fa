#include "base/shown_text.h"

#include <cstdio>
#include <iostream>
#include <streambuf>

namespace adlib_tool {
namespace {

std::string Hex(unsigned char byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

// The length of the UTF-8 sequence at `at` that a terminal shows as one
// printable character; 0 when it is none (a stray byte, an overlong or
// cut sequence, a C1 control), so that its first byte is escaped.
std::size_t PrintableSequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned long point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    if (point >= 0x80 && point <= 0x9F) return 0;
    return length;
}

// std::cerr's buffer while the tool runs: each write shown as ShownText,
// the tail of a UTF-8 sequence cut between two writes held for the next.
class ShowingBuffer : public std::streambuf {
public:
    explicit ShowingBuffer(std::streambuf* out) : out_(out) {}
    // Static objects go before the standard streams are flushed at exit:
    // std::cerr gets its own buffer back first, so that the flush never
    // reaches this one.
    ~ShowingBuffer() override;

    void WriteRaw(std::string_view bytes) {
        Drain();
        out_->sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out_->pubsync();
    }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        Take(std::string_view(&byte, 1));
        return c;
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        Take(std::string_view(bytes, static_cast<std::size_t>(count)));
        return count;
    }
    int sync() override { return out_->pubsync(); }

private:
    void Take(std::string_view bytes) {
        held_.append(bytes.data(), bytes.size());
        // Hold back a sequence that may be cut: a lead byte in the last three.
        std::size_t ready = held_.size();
        for (std::size_t back = 1; back <= 3 && back <= held_.size(); ++back) {
            const unsigned char c = static_cast<unsigned char>(held_[held_.size() - back]);
            if ((c & 0xC0) == 0x80) continue;
            const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (need > back) ready = held_.size() - back;
            break;
        }
        const std::string shown = ShownText(std::string_view(held_).substr(0, ready));
        out_->sputn(shown.data(), static_cast<std::streamsize>(shown.size()));
        held_.erase(0, ready);
    }
    void Drain() {
        const std::string shown = ShownText(held_);
        out_->sputn(shown.data(), static_cast<std::streamsize>(shown.size()));
        held_.clear();
    }

    std::streambuf* out_;
    std::string held_;
};

ShowingBuffer* installed = nullptr;

ShowingBuffer::~ShowingBuffer() {
    Drain();
    if (std::cerr.rdbuf() == this) std::cerr.rdbuf(out_);
    if (installed == this) installed = nullptr;
}

}  // namespace

std::string ShownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
            shown += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = c >= 0x80 ? PrintableSequence(text, i) : 0) {
            shown.append(text.data() + i, length);
            i += length;
        } else {
            shown += Hex(c);
            ++i;
        }
    }
    return shown;
}

void ShowStandardErrorAsText() {
    if (installed) return;
    // Kept for the whole run: std::cerr is written to until the very end.
    static ShowingBuffer buffer(std::cerr.rdbuf());
    installed = &buffer;
    std::cerr.rdbuf(installed);
}

void WriteTerminalControl(std::string_view sequence) {
    if (installed) {
        installed->WriteRaw(sequence);
    } else {
        std::cerr.write(sequence.data(), static_cast<std::streamsize>(sequence.size()));
        std::cerr.flush();
    }
}

}  // namespace adlib_tool
