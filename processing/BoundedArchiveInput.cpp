#include "processing/BoundedArchiveInput.h"

#include <locale>

namespace gwl::processing {

namespace {

// Numbers up to this pass whatever follows: they cost little, and a small number that is not a
// count (an index, a last field) may sit near the end of the text.
constexpr unsigned long long alwaysAllowed = 4096;

/// The number reader of the stream: unsigned 64-bit numbers above what is left of the text fail.
class BoundedNumbers : public std::num_get<char> {
public:
    explicit BoundedNumbers(const BoundedArchiveInput& input) : input(input) {}

protected:
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned long& value) const override {
        in = std::num_get<char>::do_get(in, end, io, err, value);
        if (!(err & std::ios_base::failbit) && value > alwaysAllowed && value > input.remaining()) {
            value = 0;
            err |= std::ios_base::failbit;
        }
        return in;
    }
    iter_type do_get(iter_type in, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                     unsigned long long& value) const override {
        in = std::num_get<char>::do_get(in, end, io, err, value);
        if (!(err & std::ios_base::failbit) && value > alwaysAllowed && value > input.remaining()) {
            value = 0;
            err |= std::ios_base::failbit;
        }
        return in;
    }

private:
    const BoundedArchiveInput& input;
};

}  // namespace

BoundedArchiveInput::Buffer::Buffer(std::string_view text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
}

BoundedArchiveInput::Buffer::pos_type BoundedArchiveInput::Buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                                           std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type base = 0;
    if (dir == std::ios_base::cur) base = gptr() - eback();
    if (dir == std::ios_base::end) base = egptr() - eback();
    const off_type target = base + off;
    if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

BoundedArchiveInput::Buffer::pos_type BoundedArchiveInput::Buffer::seekpos(pos_type pos,
                                                                           std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

BoundedArchiveInput::BoundedArchiveInput(std::string_view text) : std::istream(nullptr), buffer(text) {
    rdbuf(&buffer);
    // The archive keeps the stream's locale and only adds its own character conversion.
    imbue(std::locale(std::locale::classic(), new BoundedNumbers(*this)));
}

BoundedArchiveInput::~BoundedArchiveInput() = default;

}  // namespace gwl::processing
