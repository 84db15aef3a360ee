/*
 * Implements CodePage932Converter over iconv. The constructor opens a converter for one direction.
 * convert() resets it, converts the whole input in one pass into a buffer sized up front, then
 * flushes any pending state. The destructor closes the converter.
 */
#include "codepage932.h"

#include <iconv.h>

namespace {

iconv_t handle(void *h)
{
    return static_cast<iconv_t>(h);
}

const iconv_t kNoConverter = iconv_t(-1);

} // namespace

CodePage932Converter::CodePage932Converter(Direction direction)
    : m_handle(direction == Direction::ToUtf8 ? iconv_open("UTF-8", "CP932") : iconv_open("CP932", "UTF-8"))
{
}

CodePage932Converter::~CodePage932Converter()
{
    if (handle(m_handle) != kNoConverter)
        iconv_close(handle(m_handle));
}

CodePage932Converter::Result CodePage932Converter::convert(QByteArrayView input)
{
    Result result;
    // A converter that could not be opened gives empty output and an error at offset 0.
    if (handle(m_handle) == kNoConverter) {
        result.errorOffset = 0;
        return result;
    }
    iconv(handle(m_handle), nullptr, nullptr, nullptr, nullptr); // back to the initial state

    // CP932 <-> UTF-8 never needs more than three output bytes per input byte.
    result.output.resize(input.size() * 3 + 4);
    char *in = const_cast<char *>(input.data());
    size_t inLeft = size_t(input.size());
    char *out = result.output.data();
    size_t outLeft = size_t(result.output.size());

    // On failure inLeft holds the bytes not consumed, so the offset is where conversion stopped:
    // ten input bytes with four left give offset 6.
    if (iconv(handle(m_handle), &in, &inLeft, &out, &outLeft) == size_t(-1))
        result.errorOffset = input.size() - qsizetype(inLeft);
    else if (iconv(handle(m_handle), nullptr, nullptr, &out, &outLeft) == size_t(-1))
        result.errorOffset = input.size();

    // outLeft is the unused tail of the buffer, cut off here.
    result.output.truncate(result.output.size() - qsizetype(outLeft));
    return result;
}
