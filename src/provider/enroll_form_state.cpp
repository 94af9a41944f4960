/*
 * Prepares an enrolment form once and later carries its submission through to one outcome.
 * initiate fills in the user's fields, finds the seat from the PIN and requests that seat's
 * options, so it has to run before a submission that is to carry the user id and seat. submit
 * checks the form and passes the body to send, which posts it and shows the result. Both requests
 * keep the screen and the state in QPointers, so a late reply can tell whether either is gone.
 */
#include "provider/enroll_form_state.h"

#include "api/http.h"
#include "data/ashon.h"
#include "platform/identity_service.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_more_option.h"
#include "provider/provider_splash.h"
#include "service/alert_message.h"
#include "service/navigation.h"
#include "service/print.h"

#include <QUrl>
#include <algorithm>
#include <memory>
#include <set>

EnrollFormState::EnrollFormState(QString pin, QString optionsPath, const char *nameKey, QObject *parent)
    : ProviderBase(parent), m_pin(std::move(pin)), m_optionsPath(std::move(optionsPath)), m_nameKey(nameKey)
{
}

QString EnrollFormState::nameOf(const nlohmann::json &option, const char *key)
{
    if (!option.is_object())
        return {};
    const auto it = option.find(key);
    if (it == option.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // The replace handler swaps invalid UTF-8 for a replacement character, where the default
    // handler would throw. The number 5 gives "5" and true gives "true".
    return QString::fromStdString(it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::vector<nlohmann::json> EnrollFormState::buildOptions(const nlohmann::json &reply, const char *key)
{
    std::vector<std::pair<QString, nlohmann::json>> named;
    if (!reply.is_array())
        return {};
    std::set<QString> seen;
    for (const nlohmann::json &entry : reply) {
        if (!entry.is_object())
            continue;
        QString name = nameOf(entry, key);
        // Entries named "B", "A", "B" end up as A and then the first B. The set takes its own copy
        // of the name, which has to happen before the name is moved below. As names are unique
        // from here on, the unstable sort still has only one possible result.
        if (name.isEmpty() || !seen.insert(name).second)
            continue;
        named.emplace_back(std::move(name), entry);
    }
    // QString orders by UTF-16 code units: no case folding, no locale.
    std::sort(named.begin(), named.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<nlohmann::json> out;
    out.reserve(named.size());
    for (auto &n : named)
        out.push_back(std::move(n.second));
    return out;
}

VoterDataStatusModel EnrollFormState::seatFor(const QString &suffix, const std::vector<VoterDataStatusModel> &seats)
{
    for (const VoterDataStatusModel &seat : seats)
        if (seat.constituencyId == suffix)
            return seat;
    // The suffix is kept as the seat's id, so an unlisted seat still has its options requested and
    // its id sent.
    return VoterDataStatusModel{suffix, unknownSeatName, unknownSeatName, false, false, false};
}

void EnrollFormState::initiate(QObject *context, std::function<void()> done)
{
    // A repeated call does not wait for the first one: its `done` runs at once, even while the
    // options are still loading.
    if (m_started) {
        if (done)
            done();
        return;
    }
    m_started = true;
    const QPointer<QObject> ctx(context);

    m_userId = AppRoot::read<ProviderAuth>().userId();
    const std::optional<IdentityUser> user = IdentityService::instance().currentUser();
    m_email.setText(user ? user->email : QString());
    m_name.setText(user ? user->displayName : QString());
    m_phone.setText(user ? user->phoneNumber : QString());
    m_isLoading = true;
    notifyListeners();

    const QString suffix = ProviderMoreOption::seatPart(m_pin);
    std::vector<VoterDataStatusModel> seats;
    const auto &table = ashonList();
    seats.reserve(table.size());
    for (const auto &row : table)
        seats.push_back(VoterDataStatusModel::fromJson(row));
    m_constituencies = std::move(seats);
    m_selectedConstituency = seatFor(suffix, m_constituencies);
    const VoterDataStatusModel &seat = *m_selectedConstituency;
    // The Bangla name is preferred, then the other name, then the bare suffix when the record has
    // neither.
    m_constituency.setText(seat.constituencyNameBn.value_or(seat.constituencyName.value_or(suffix)));

    // The seat id goes in as one path segment, whatever the PIN held.
    const QString path = m_optionsPath + QString::fromLatin1(QUrl::toPercentEncoding(seat.constituencyId));
    const QPointer<EnrollFormState> self(this);
    Http::get(context, path, this, [self, ctx, done](Http::Reply reply) {
        // `self` is tested before any member is touched. `done` still runs for a closed form, but
        // the loading flag is then left as it was.
        if (!self || !isDisplayed(ctx)) {
            if (done)
                done();
            return;
        }
        if (reply && reply->is_array())
            self->m_options = buildOptions(*reply, self->m_nameKey);
        // Loading ends even when the reply failed or was not a list; the options then stay empty,
        // as the preparation runs only once.
        self->m_isLoading = false;
        self->notifyListeners();
        if (done)
            done();
    });
}

void EnrollFormState::refuse(QObject *context, const QString &text)
{
    if (isDisplayed(context))
        SnackBarMessage::plain(context, text, checkMessageMs);
}

void EnrollFormState::submit(QObject *context, const std::optional<nlohmann::json> &choice, const char *choiceKey,
                             const QString &choiceMissing, const QString &path,
                             const std::function<nlohmann::ordered_json()> &body, std::function<void()> done)
{
    // The order of the tests matters, as at() throws for a missing key. Only null or absence
    // counts as not chosen: an empty string under the key passes.
    const bool chosen = choice && choice->is_object() && choice->contains(choiceKey) && !choice->at(choiceKey).is_null();
    if (!chosen) {
        refuse(context, choiceMissing);
    } else if (m_name.text().trimmed().isEmpty()) {
        refuse(context, nameMissingText);
    } else {
        // `done` now belongs to send, which runs it once the attempt is over. The return keeps the
        // lines below, meant for failed checks, from using the moved function.
        send(context, path, body(), std::move(done));
        return;
    }
    if (done)
        done();
}

void EnrollFormState::send(QObject *context, const QString &path, const nlohmann::ordered_json &body,
                           std::function<void()> done)
{
    const QPointer<QObject> ctx(context);
    const QPointer<EnrollFormState> self(this);
    auto fail = [ctx](const QString &error) {
        if (isDisplayed(ctx))
            SnackBarMessage::error(ctx.data(), errorPrefix + error, true);
    };
    // Each way out of a submission has to end here once, since only this lowers the flag and runs
    // `done`; `fail` merely shows a message. The flag drops first, so `done` sees the finished
    // state.
    auto settle = [self, ctx, done] {
        if (self && isDisplayed(ctx)) {
            self->m_isSubmitting = false;
            self->notifyListeners();
        }
        if (done)
            done();
    };
    m_isSubmitting = true;
    notifyListeners();
    try {
        Http::postWithStatus(
            context, path, body, this,
            [ctx, fail, settle](Http::Response response) {
                // The service may have taken the enrolment although the form was closed during the
                // wait; nothing is shown, but `done` must still run.
                if (!isDisplayed(ctx)) {
                    settle();
                    return;
                }
                try {
                    if (response.status == 200 || response.status == 201) {
                        AlertMessage::success(ctx.data(), successText, [ctx] {
                            const auto &factory = ProviderSplash::screens().splash;
                            if (QObject *splash = factory ? factory() : nullptr)
                                route(ctx.data(), splash);
                        });
                    } else if (!response.reported) {
                        // A refusal in HTML, say: the client showed nothing.
                        Print::debug(QStringLiteral("Enrolment not taken: status %1").arg(response.status));
                        SnackBarMessage::error(ctx.data(), notTakenText, true);
                    }
                } catch (const std::exception &e) {
                    fail(QString::fromUtf8(e.what()));
                }
                settle();
            },
            {.statusOnly = true});
    } catch (const std::exception &e) {
        // Covers what the posting call itself throws. Errors while showing a reply are caught
        // inside the callback, which then settles by itself.
        fail(QString::fromUtf8(e.what()));
        settle();
    }
}
