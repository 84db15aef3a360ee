#include "download.h"

#include "common/atomicfile.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace Download {

namespace {

// An HTTP error status is an error of the reply too, but its answer came whole. Errors
// of the connection, of a proxy, an abort on timeout or a broken stream leave no answer
// to read. Which error a connection closed in the middle of an error answer gives
// depends on what arrived first, so a body shorter than its declared length counts as
// cut short whatever the error says.
bool cameWhole(const QNetworkReply &reply, int status, const QByteArray &body)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (status <= 0)
        return false;
    // A compressed answer, which the reply hands over unpacked, declares the packed length.
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
    if ((encoding.isEmpty() || encoding == "identity") && declared.isValid() && declared.toLongLong() != body.size())
        return false;
    return error == QNetworkReply::NoError
           || (error > QNetworkReply::UnknownProxyError && error != QNetworkReply::ProtocolFailure);
}

// The request of an address, or nothing when it is no address.
std::optional<QNetworkRequest> requestOf(const QByteArray &encodedAddress)
{
    // Strict mode keeps the address's percent-encoded Shift-JIS bytes as they are.
    const QUrl url = QUrl::fromEncoded(encodedAddress, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

// Waits for the reply, at most timeout, letting events flow; the answer if it came
// whole, and whether it was a success.
std::pair<Answer, bool> await(QNetworkReply *reply, std::chrono::milliseconds timeout)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeout);
    if (!reply->isFinished())
        loop.exec();

    Answer answer;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray body = reply->readAll();
    if (cameWhole(*reply, status, body)) {
        answer.status = status;
        answer.body = std::move(body);
    }
    const bool successful = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    reply->deleteLater();
    return {std::move(answer), successful};
}

} // namespace

Answer fetch(const QByteArray &encodedAddress, const QString &path, std::chrono::milliseconds timeout)
{
    const std::optional<QNetworkRequest> request = requestOf(encodedAddress);
    if (!request)
        return {};
    QNetworkAccessManager manager;
    auto [answer, successful] = await(manager.get(*request), timeout);
    answer.saved = successful && writeFileAtomically(path, answer.body);
    return answer;
}

Answer get(const QByteArray &encodedAddress, std::chrono::milliseconds timeout)
{
    const std::optional<QNetworkRequest> request = requestOf(encodedAddress);
    if (!request)
        return {};
    QNetworkAccessManager manager;
    return await(manager.get(*request), timeout).first;
}

Answer post(const QByteArray &encodedAddress, const QByteArray &body, const QByteArray &contentType,
            std::chrono::milliseconds timeout)
{
    std::optional<QNetworkRequest> request = requestOf(encodedAddress);
    if (!request)
        return {};
    request->setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkAccessManager manager;
    return await(manager.post(*request, body), timeout).first;
}

std::optional<QByteArray> toFile(const QByteArray &encodedAddress, const QString &path,
                                 std::chrono::milliseconds timeout)
{
    Answer answer = fetch(encodedAddress, path, timeout);
    if (!answer.saved)
        return std::nullopt;
    return std::move(answer.body);
}

} // namespace Download
