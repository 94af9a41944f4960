/*
 * Asks for a PIN, has the service check it for one role, and opens that role's form when it is
 * accepted. Both enrolment entries go through one prompt, whose confirmation closes the dialog and
 * hands the trimmed text to the request. Only the front of that text is sent, while the form
 * receives all of it. The screens come from a table shared by the whole process, which has to be
 * filled before a prompt or form can appear. Callbacks hold guarded pointers, because the screen
 * or the provider may be gone by the time they run.
 */
#include "provider/provider_more_option.h"

#include "api/api_config.h"
#include "api/http.h"
#include "api/network_access.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "service/alert_message.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/print.h"
#include "service/text_controller.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

// Built on first use, so it can be filled at any point of start-up; until then its entries are
// empty and callers test them before calling.
ProviderMoreOption::Screens &installedScreens()
{
    static ProviderMoreOption::Screens screens;
    return screens;
}

// Every blank is in the basic plane, so code units serve.
bool isBlank(QChar c)
{
    // U+FEFF is tested by itself because isSpace() does not count it as a space.
    return c.unicode() == 0xFEFF || c.isSpace();
}

} // namespace

void ProviderMoreOption::setScreens(Screens screens)
{
    installedScreens() = std::move(screens);
}

const ProviderMoreOption::Screens &ProviderMoreOption::screens()
{
    return installedScreens();
}

QString ProviderMoreOption::trimPin(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString ProviderMoreOption::pinPart(const QString &pinText)
{
    // Drops the last three characters: "12345678" gives "12345", and seatPart gives "678". A text
    // of three or fewer is returned whole, so a short entry is not sent as an empty PIN.
    return pinText.size() <= 3 ? pinText : pinText.left(pinText.size() - 3);
}

QString ProviderMoreOption::seatPart(const QString &pinText)
{
    return pinText.size() < 3 ? pinText : pinText.right(3);
}

ProviderMoreOption::PinAnswer ProviderMoreOption::pinAnswer(int status)
{
    if (status == 200 || status == 201)
        return PinAnswer::accepted;
    if (status == 401)
        return PinAnswer::signInAgain;
    // A client error is the service judging what was sent, the PIN; a time-out or a
    // throttle (408, 429) says nothing about the PIN.
    if (status >= 400 && status < 500 && status != 408 && status != 429)
        return PinAnswer::wrongPin;
    // Reached by 0 (no reply), 408, 429, 5xx and any other status not handled above, such as 204
    // or 302.
    return PinAnswer::serverFailed;
}

void ProviderMoreOption::enrollAsPollingAgent(QObject *context)
{
    showPrompt(context, agentPromptText, agentRole);
}

void ProviderMoreOption::enrollAsContributor(QObject *context)
{
    showPrompt(context, contributorPromptText, contributorRole);
}

void ProviderMoreOption::showPrompt(QObject *context, const QString &text, const QString &role)
{
    // A new, empty text for every opening; it lives as long as the field that shows it.
    auto *controller = new TextController;
    QObject *field = screens().pinField ? screens().pinField(controller) : nullptr;
    // A parent already set by the field's factory is kept; otherwise the field becomes the owner
    // and deletes the text with itself.
    if (field && !controller->parent())
        controller->setParent(field);
    const QPointer<QObject> ctx(context);
    const QPointer<TextController> pin(controller);
    const QPointer<ProviderMoreOption> self(this);
    auto cancel = [ctx] { routeBack(ctx.data()); };
    auto confirm = [ctx, pin, self, role] {
        // The text is read before the dialog (and the field holding it) goes.
        const QString typed = pin ? pin->text() : QString();
        routeBack(ctx.data());
        // Closing the dialog may have taken the provider with it; then nothing is sent.
        if (self)
            self->doEnroll(ctx.data(), trimPin(typed), role);
    };
    AlertMessage::info(field, context, text, cancel, confirm);
    // With no field there is no owner, so the text is deleted here; the guarded pointer turns null
    // and a later confirm reads an empty string.
    if (!field)
        delete controller;
}

void ProviderMoreOption::doEnroll(QObject *context, const QString &pinText, const QString &role,
                                  std::function<void()> done)
{
    const QPointer<QObject> ctx(context);
    // Shared by all the copies of the callbacks below, so that whichever path ends first uses up
    // the one `done`.
    auto finished = std::make_shared<std::function<void()>>(std::move(done));
    auto complete = [finished] {
        if (*finished) {
            // Emptied before the call, so a second completion, even one made from inside `done` or
            // after it throws, does nothing.
            auto f = std::move(*finished);
            *finished = {};
            f();
        }
    };
    auto failed = [ctx, complete](const QString &why) {
        // The reason goes to the log only: it may name the address, never the token.
        Print::debug(QStringLiteral("Enrolment check failed: ") + why);
        if (isDisplayed(ctx))
            AlertMessage::error(ctx.data(), failedText);
        complete();
    };

    try {
        const qint64 userId = AppRoot::read<ProviderAuth>().userId();
        const QString pin = pinPart(pinText);
        const QString address = ApiConfig::apiBaseUrl() + QStringLiteral("/api/role/") + role + QStringLiteral("/pin");
        const std::optional<QUrl> url = ApiNetwork::parseAddress(address);
        if (!url) {
            failed(QStringLiteral("malformed address ") + address);
            return;
        }
        nlohmann::ordered_json body = {{"userId", userId}, {"pin", pin.toStdString()}};
        const QByteArray bytes = QByteArray::fromStdString(body.dump());
        const std::optional<QString> token = LocalSave::get(QStringLiteral("accessToken"));
        if (!token || token->isEmpty()) {
            // Without a token the service could only refuse: nothing is sent.
            Print::debug(QStringLiteral("Enrolment check: no stored access token"));
            if (isDisplayed(ctx))
                AlertMessage::error(ctx.data(), signInAgainText);
            complete();
            return;
        }
        const HeaderMap headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                                {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token}};
        QNetworkReply *reply = ApiNetwork::postOnce(ApiNetwork::manager(), ApiNetwork::request(*url, headers, true), bytes);

        auto *limit = new QTimer(reply);
        limit->setSingleShot(true);
        // Aborting makes the reply emit finished, so a time-out ends in the handler below like any
        // other outcome. The timer is the reply's child and goes with it.
        QObject::connect(limit, &QTimer::timeout, reply, [reply] { reply->abort(); });
        limit->start(ApiConfig::requestTimeout());

        // Tied to the reply and not to the screen, so `done` still runs when the screen has gone.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, ctx, role, pinText, complete, failed] {
            reply->deleteLater();
            const int status = ApiNetwork::isTransportFailure(reply) ? 0 : ApiNetwork::status(reply);
            if (status == 0)
                Print::debug(QStringLiteral("Enrolment check: no reply: ") + reply->errorString());
            // Even an accepted PIN opens nothing once the user has left the screen.
            if (!isDisplayed(ctx)) {
                complete();
                return;
            }
            // The outer try has been left by the time the reply arrives, so exceptions need
            // catching here.
            try {
                switch (pinAnswer(status)) {
                case PinAnswer::accepted: {
                    const Screens &s = screens();
                    std::function<QObject *(const QString &)> form;
                    if (role == contributorRole)
                        form = s.contributorForm;
                    else if (role == agentRole)
                        form = s.agentForm;
                    if (form) {
                        // The form gets the full text, including the last three characters that
                        // were not sent. A missing factory or a null page opens nothing, and the
                        // check still completes.
                        if (QObject *page = form(pinText))
                            route(ctx.data(), page);
                    }
                    break;
                }
                case PinAnswer::wrongPin:
                    AlertMessage::error(ctx.data(), wrongPinText);
                    break;
                case PinAnswer::signInAgain:
                    AlertMessage::error(ctx.data(), signInAgainText);
                    break;
                case PinAnswer::serverFailed:
                    Print::debug(QStringLiteral("Enrolment check: status %1").arg(status));
                    AlertMessage::error(ctx.data(), NoReplyText::server, NoReplyText::serverTitle);
                    break;
                }
            } catch (const std::exception &e) {
                failed(QString::fromUtf8(e.what()));
                return;
            }
            complete();
        });
    } catch (const std::exception &e) {
        failed(QString::fromUtf8(e.what()));
    }
}
