#pragma once

// Stand-in for the voter list of one centre: it only shows which centre was opened and
// which centre database the chooser opened for it. The real list (download, search,
// paging) replaces this page.
#include "model/lookup.h"

#include <QWidget>
#include <memory>

class VoterDatabase;

class VoterListChild : public QWidget
{
    Q_OBJECT
public:
    VoterListChild(const Center &center, std::shared_ptr<VoterDatabase> voterDatabase, QWidget *parent = nullptr);

    const Center &center() const { return m_center; }
    const std::shared_ptr<VoterDatabase> &voterDatabase() const { return m_voterDatabase; }

private:
    Center m_center;
    std::shared_ptr<VoterDatabase> m_voterDatabase;
};
