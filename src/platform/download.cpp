#include "download.h"

#include "common/atomicfile.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace Download {

std::optional<QByteArray> toFile(const QByteArray &encodedAddress, const QString &path,
                                 std::chrono::milliseconds timeout)
{
    // Strict mode keeps the address's percent-encoded Shift-JIS bytes as they are.
    const QUrl url = QUrl::fromEncoded(encodedAddress, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeout);
    if (!reply->isFinished())
        loop.exec();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool answered = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    const QByteArray body = answered ? reply->readAll() : QByteArray();
    reply->deleteLater();
    if (!answered || !writeFileAtomically(path, body))
        return std::nullopt;
    return body;
}

} // namespace Download
