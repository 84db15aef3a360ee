#pragma once

#include "http/httpserver.h"

#include <boost/beast/http/basic_parser.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

// A request line longer than this is refused with 414, as browsers and proxies expect.
inline constexpr size_t kMaxTargetBytes = 8192;

inline bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Reads one request into an HttpRequest, and stops at the first limit it passes: a target
// too long, too many header fields or bytes, a body where none may be or a body too large.
// The body goes straight into the request, so that nothing beyond the body limit is ever
// kept.
class RequestParser : public boost::beast::http::basic_parser<true>
{
public:
    RequestParser(HttpRequest &request, const HttpHandler &handler, const ServerOptions &options)
        : m_request(request)
        , m_handler(handler)
        , m_maxFields(options.maxHeaderCount)
        , m_maxHeaderBytes(size_t(options.maxHeaderBytes))
    {
        header_limit(std::uint32_t(std::max(options.maxHeaderBytes, 256)));
        body_limit(std::uint64_t(0));
        eager(true);
    }

    // The status of a refusal that a limit of this parser caused; 0 for none.
    int refusal() const { return m_refusal; }
    int version() const { return m_version; }

private:
    void on_request_impl(boost::beast::http::verb, boost::beast::string_view method, boost::beast::string_view target,
                         int version, boost::system::error_code &ec) override
    {
        m_request.method.assign(method.data(), method.size());
        m_request.target.assign(target.data(), target.size());
        m_version = version;
        m_headerBytes = method.size() + target.size() + 11;
        if (target.size() > kMaxTargetBytes) {
            m_refusal = 414;
            ec = boost::beast::http::error::bad_target;
            return;
        }
        body_limit(std::uint64_t(m_handler.bodyLimit({method.data(), method.size()}, {target.data(), target.size()})));
    }

    void on_response_impl(int, boost::beast::string_view, int, boost::system::error_code &ec) override
    {
        ec = boost::beast::http::error::bad_method;
    }

    void on_field_impl(boost::beast::http::field, boost::beast::string_view name, boost::beast::string_view value,
                       boost::system::error_code &ec) override
    {
        // Beast's own limit holds for what arrives at once; a header that arrives in pieces
        // is counted here as a whole.
        m_headerBytes += name.size() + value.size() + 4;
        if (int(m_request.fields.size()) >= m_maxFields || m_headerBytes > m_maxHeaderBytes) {
            m_refusal = 431;
            ec = boost::beast::http::error::header_limit;
            return;
        }
        m_request.fields.emplace_back(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
    }

    void on_header_impl(boost::system::error_code &) override {}

    void on_body_init_impl(const boost::optional<std::uint64_t> &length, boost::system::error_code &) override
    {
        // Within the body limit already, or Beast would have refused it.
        if (length)
            m_request.body.reserve(size_t(*length));
    }

    size_t on_body_impl(boost::beast::string_view body, boost::system::error_code &) override
    {
        m_request.body.append(body.data(), body.size());
        return body.size();
    }

    void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, boost::system::error_code &) override {}

    size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view body, boost::system::error_code &) override
    {
        m_request.body.append(body.data(), body.size());
        return body.size();
    }

    void on_finish_impl(boost::system::error_code &) override {}

    HttpRequest &m_request;
    const HttpHandler &m_handler;
    const int m_maxFields;
    const size_t m_maxHeaderBytes;
    size_t m_headerBytes = 0;
    int m_refusal = 0;
    int m_version = 11;
};
