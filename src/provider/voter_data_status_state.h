#pragma once

// The voter-data status screen's state: every seat's status from "/api/voter-data/files",
// ordered by seat id as text, and the loading flag. Loads may overlap: each reply that is
// a list replaces the rows when it arrives, and each clears the flag. A reply that is no
// list keeps the rows and is told once (LoadFailure); a screen opened anew shows instead
// the rows of the run's last good load (kept by ProviderElection), or else nothing, with
// `loadFailed` set until a load succeeds. A failed load is made again by itself once the
// service answers (ServiceWatch), while the screen is displayed; a load started meanwhile
// (the app bar's refresh) takes its place.
#include "model/voter_data_status_model.h"
#include "provider/provider_base.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class VoterDataStatusState : public ProviderBase
{
    Q_OBJECT
public:
    static inline const QString path = QStringLiteral("/api/voter-data/files");
    static inline const QString unreadableText = QStringLiteral("ভোটার ডাটা স্ট্যাটাস পড়া যায়নি");

    explicit VoterDataStatusState(QObject *parent = nullptr);

    const std::vector<VoterDataStatusModel> &statusList() const { return m_statusList; }
    bool isLoading() const { return m_isLoading; }
    // The latest reply gave no readable list.
    bool loadFailed() const { return m_loadFailed; }

    // `context` is the screen: messages and changes only while it is displayed. `done`
    // runs when this load has ended.
    void loadVoterDataStatus(QObject *context, std::function<void()> done = {});

    // The records of a reply list, sorted by id (UTF-16 code units). Throws JsonError for
    // an element that is not an object or holds a value of the wrong type.
    static std::vector<VoterDataStatusModel> recordsOf(const nlohmann::json &reply);

private:
    std::vector<VoterDataStatusModel> m_statusList;
    bool m_isLoading = true;
    bool m_loadFailed = false;
    QPointer<QObject> m_context; // of the latest load
};
