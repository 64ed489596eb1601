// The converter is opened once per process and asked only for characters that code
// page 437 lacks, so that ordinary text never pays for it.
#include "base/NearestLetter.h"

#include <iconv.h>
#include <locale.h>

#include <mutex>

#include "base/Utf8.h"

namespace norvella {

namespace {

class Transliterator {
 public:
  Transliterator()
      : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)),
        converter_(::iconv_open("IBM437//TRANSLIT", "UTF-8")) {}
  ~Transliterator() {
    if (converter_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(converter_);
    if (locale_ != nullptr) ::freelocale(locale_);
  }
  Transliterator(const Transliterator&) = delete;
  Transliterator& operator=(const Transliterator&) = delete;

  std::optional<std::string> Nearest(char32_t point) {
    if (locale_ == nullptr || converter_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in;
    AppendUtf8(in, point);
    char out[16];
    char* inAt = in.data();
    size_t inLeft = in.size();
    char* outAt = out;
    size_t outLeft = sizeof out;
    // One converter, whose shift state each call resets: one caller at a time.
    const std::lock_guard<std::mutex> hold(mutex_);
    const locale_t previous = ::uselocale(locale_);
    ::iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    const size_t done = ::iconv(converter_, &inAt, &inLeft, &outAt, &outLeft);
    ::uselocale(previous);
    if (done == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
    std::string nearest(out, outAt);
    if (nearest.empty() || nearest == "?") return std::nullopt;
    for (char c : nearest) {
      const auto code = static_cast<unsigned char>(c);
      if (code < 0x20 || code == 0x7F) return std::nullopt;
    }
    return nearest;
  }

 private:
  locale_t locale_;
  iconv_t converter_;
  std::mutex mutex_;
};

}  // namespace

std::optional<std::string> NearestCp437(char32_t point) {
  // One per thread: import lays out its rows on a few workers, and a converter keeps state.
  thread_local Transliterator instance;
  return instance.Nearest(point);
}

}  // namespace norvella
