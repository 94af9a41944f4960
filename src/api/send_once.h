#pragma once

// A POST that goes out exactly once. The network manager silently sends a request again
// when a kept-alive connection closes before any reply byte has come; a body it cannot
// rewind stops that, and the request then fails instead (ContentReSendError or the
// connection error), which the caller reports.
#include <QByteArray>
#include <QNetworkRequest>

class QNetworkAccessManager;
class QNetworkReply;

namespace ApiNetwork {

// Posts `body` through `manager` with a body that cannot be replayed; the reply owns it.
QNetworkReply *postOnce(QNetworkAccessManager &manager, QNetworkRequest request, const QByteArray &body);

} // namespace ApiNetwork
