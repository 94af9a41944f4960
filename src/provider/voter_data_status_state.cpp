#include "provider/voter_data_status_state.h"

#include "api/http.h"
#include "api/service_watch.h"
#include "model/json_read.h"
#include "provider/provider_election.h"
#include "service/alert_message.h"
#include "service/load_failure.h"
#include "service/navigation.h"
#include "service/print.h"

#include <QPointer>
#include <algorithm>
#include <numeric>

VoterDataStatusState::VoterDataStatusState(QObject *parent) : ProviderBase(parent) {}

std::vector<VoterDataStatusModel> VoterDataStatusState::recordsOf(const nlohmann::json &reply)
{
    std::vector<VoterDataStatusModel> read;
    read.reserve(reply.size());
    for (const nlohmann::json &element : reply) {
        if (!element.is_object())
            throw JsonError("a seat of the status list is not an object: " + element.dump());
        read.push_back(VoterDataStatusModel::fromJson(element));
    }
    // Sorted by position, then each record moved once into its place: sorting the records
    // themselves moves each through a temporary, where GCC 12 loses track of the names'
    // optional texts and warns that they may be used uninitialised.
    std::vector<std::size_t> order(read.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&read](std::size_t a, std::size_t b) { return read[a].constituencyId < read[b].constituencyId; });
    std::vector<VoterDataStatusModel> records;
    records.reserve(read.size());
    for (const std::size_t i : order)
        records.push_back(std::move(read[i]));
    return records;
}

void VoterDataStatusState::loadVoterDataStatus(QObject *context, std::function<void()> done)
{
    m_isLoading = true;
    m_context = context;
    // This load is the one that waits for the service, should it fail.
    ServiceWatch::cancelRetry(this);
    notifyListeners();
    const QPointer<QObject> ctx(context);
    const QPointer<VoterDataStatusState> self(this);
    Http::getWithStatus(context, path, this, [self, ctx, done](Http::Response response) {
        if (self && isDisplayed(ctx)) {
            ProviderElection *kept = ProviderElection::ifRegistered();
            bool ok = false;
            const Http::Reply &reply = response.value;
            if (reply && reply->is_array()) {
                try {
                    self->m_statusList = recordsOf(*reply);
                    ok = true;
                    if (kept)
                        kept->keepVoterDataStatus(self->m_statusList);
                } catch (const std::exception &e) {
                    // One bad seat must not leave the screen spinning: the rows stay as they were.
                    Print::throttled(QStringLiteral("Voter-data status: unreadable reply: ") + QString::fromUtf8(e.what()));
                    SnackBarMessage::error(ctx.data(), unreadableText, true);
                }
            } else {
                // No list (a page that is not JSON, null, an object, no reply at all): the
                // rows stay, and the worker hears of it once, unless the client already spoke.
                Print::throttled(QStringLiteral("Voter-data status: no list in the reply (status %1)").arg(response.status));
                LoadFailure::report(ctx.data(), response.reported);
            }
            // A screen made anew has nothing of its own yet: the seats this run has seen.
            if (!ok && self->m_statusList.empty() && kept)
                self->m_statusList = kept->keptVoterDataStatus();
            self->m_loadFailed = !ok;
            ServiceWatch::afterLoad(self, !ok, [s = self.data()] {
                // Not for a screen that is no longer shown: its next visit loads anyway.
                if (isDisplayed(s->m_context))
                    s->loadVoterDataStatus(s->m_context);
            });
            self->m_isLoading = false;
            self->notifyListeners();
        }
        if (done)
            done();
    });
}
