/*
 * Builds the records that the tests write and reads centre files without going through
 * VoterDatabase. The record helpers differ only in id, serial number and centre, so a test can
 * predict each field it reads back. The file helpers open a connection of their own for a single
 * call, which lets a test inspect a file before, during or after the database class has handled
 * it.
 */
#pragma once

// Small, realistic voter records and raw access to centre files for the database tests.
#include "database/sqlite.h"
#include "model/voter_model.h"

#include <QString>
#include <vector>

namespace voter_samples {

// A voter of centre `centerId` in seat "176" with every field filled.
inline VoterModel voter(qint64 id, const QString &serialNo, const QString &centerId = QStringLiteral("101"))
{
    VoterModel v;
    v.id = id;
    v.serialNo = serialNo;
    // The id is appended without padding: id 7 gives "199375100007". Different ids therefore give
    // different voter numbers.
    v.voterNo = QStringLiteral("19937510000") + QString::number(id);
    v.nameBn = QStringLiteral("মোছাঃ রহিমা খাতুন");
    v.name = QStringLiteral("Mst. Rahima Khatun");
    v.fatherBn = QStringLiteral("আব্দুল করিম");
    v.father = QStringLiteral("Abdul Karim");
    v.motherBn = QStringLiteral("সালেহা বেগম");
    v.mother = QStringLiteral("Saleha Begum");
    v.occupation = QStringLiteral("গৃহিণী");
    v.dob = QStringLiteral("12/03/1985");
    v.address = QStringLiteral("গ্রাম: চরপাড়া, ডাকঘর: কালিহাতী");
    v.divisionBn = QStringLiteral("ঢাকা");
    v.districtBn = QStringLiteral("টাঙ্গাইল");
    // Part of the primary key and equal in all samples, so two of them collide exactly when their
    // ids are equal.
    v.constituencyId = QStringLiteral("176");
    v.constituencyName = QStringLiteral("টাঙ্গাইল-৪");
    // Left as none, like voteFor below, so that a round trip also meets a none between filled
    // columns.
    v.cityNameBn = std::nullopt;
    v.upazillaNameBn = QStringLiteral("কালিহাতী");
    v.unionNameBn = QStringLiteral("নাগবাড়ী");
    v.postNameBn = QStringLiteral("কালিহাতী");
    v.wardNo = QStringLiteral("৩");
    v.center = QStringLiteral("চরপাড়া সরকারি প্রাথমিক বিদ্যালয়");
    v.centerId = centerId;
    v.areaName = QStringLiteral("চরপাড়া");
    v.voteFor = std::nullopt;
    v.ocrText = QStringLiteral("০০১ রহিমা খাতুন ভোটার নং ১৯৯৩৭৫১");
    return v;
}

// `count` voters of one centre with ids from `firstId` and serial numbers "1", "2", …
inline std::vector<VoterModel> centre(int count, qint64 firstId = 1, const QString &centerId = QStringLiteral("101"))
{
    std::vector<VoterModel> out;
    // centre(2, 100) gives ids 100 and 101 with serials "1" and "2"; a count of 0 gives an empty
    // batch.
    for (int i = 0; i < count; ++i)
        out.push_back(voter(firstId + i, QString::number(i + 1), centerId));
    return out;
}

inline int userVersion(const QString &path)
{
    return SqliteConnection::open(path).userVersion();
}

inline qint64 scalar(const QString &path, const QString &query)
{
    SqliteConnection c = SqliteConnection::open(path);
    // Declared after the connection and so destroyed before it. The query must yield a row, whose
    // first column is read.
    SqliteStatement s = c.prepare(query);
    s.step();
    SqlValue v = s.value(0);
    // A value that is not an integer gives -1, which no row count can be.
    return std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : -1;
}

inline bool hasTable(const QString &path, const char *name)
{
    SqliteConnection c = SqliteConnection::open(path);
    // The type is part of the condition, so a view of the same name does not count as the table.
    SqliteStatement s = c.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"));
    // Parameters are numbered from 1, result columns from 0.
    s.bind(1, QString::fromLatin1(name));
    s.step();
    return std::get<qint64>(s.value(0)) == 1;
}

} // namespace voter_samples
