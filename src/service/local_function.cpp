/*
 * Cleans area names, copies JSON maps, looks up party fields and computes alliance shares. The
 * party getters all go through getPartyFromPartyName and differ in the field they take and in the
 * fallback for an initial it does not find. The two percentage functions call jotShare with the
 * same two sums in opposite order, so their shares have one denominator.
 */
#include "service/local_function.h"

#include "model/result_model.h"
#include "service/political_party.h"

#include <QRegularExpression>

QString normalizeAreaName(const QString &name)
{
    static const QRegularExpression trailingNumber(QStringLiteral("-0*(\\d+)$"));
    QString s = name.trimmed();
    // Runs in list order: "Comilla Sadar Upazila" loses " Upazila" first and " Sadar" at the last
    // entry. The leading space in each entry keeps a name that starts with such a word.
    for (const char *suffix : {" District", " Zila", " Upazila", " Thana", " Union", " Sadar Upazila", " Sadar"})
        s.remove(QLatin1String(suffix), Qt::CaseSensitive);
    s.replace(QLatin1String(" City Corporation"), QLatin1String("CC"), Qt::CaseSensitive);
    for (const char *suffix : {" Paurashava", " Municipality", " Pourashava"})
        s.remove(QLatin1String(suffix), Qt::CaseSensitive);
    // Comes after the removals because the pattern is anchored at the end: "Dhaka-05 District"
    // must first become "Dhaka-05" to give "Dhaka 5". At least one digit is kept, so "-00" gives "
    // 0".
    s.replace(trailingNumber, QStringLiteral(" \\1"));
    return s.simplified();
}

nlohmann::json convertToMap(const nlohmann::json &value)
{
    nlohmann::json out = nlohmann::json::object();
    if (!value.is_object())
        return out;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const nlohmann::json &v = it.value();
        if (v.is_object()) {
            out[it.key()] = convertToMap(v);
        } else if (v.is_array()) {
            nlohmann::json list = nlohmann::json::array();
            // Only maps directly in the list are converted again; other elements, nested lists
            // included, are copied by value.
            for (const auto &element : v)
                list.push_back(element.is_object() ? convertToMap(element) : element);
            out[it.key()] = std::move(list);
        } else {
            out[it.key()] = v;
        }
    }
    return out;
}

QString getPartyImage(const QString &initial)
{
    const auto party = getPartyFromPartyName(initial);
    return party ? party->logo : QStringLiteral("assets/logo/logo.png");
}

QColor getPartyColor(const QString &initial)
{
    const auto party = getPartyFromPartyName(initial);
    return party ? party->color : QColor::fromRgba(0xFF95A5A6u);
}

QString getPartyOfficialName(const QString &initial)
{
    const auto party = getPartyFromPartyName(initial);
    return party ? party->bn_name : initial;
}

QString getPartyMarka(const QString &initial)
{
    const auto party = getPartyFromPartyName(initial);
    return party ? party->marka : QStringLiteral("--");
}

namespace {

qint64 bnpJotVotes(const ResultModel &r)
{
    return r.bnp + r.jagpa + r.gop;
}

qint64 tessaranJotVotes(const ResultModel &r)
{
    return r.tkv + r.ncp + r.abp + r.ldp + r.bnip + r.bka + r.bkm + r.km + r.bdp;
}

QString jotShare(qint64 own, qint64 other)
{
    const qint64 both = own + other;
    // Without this, 0 / 0 in floating point would put "nan" in the result. Votes of 1 against 3
    // give "25.00".
    if (both == 0)
        return QStringLiteral("0.00");
    return QString::number(double(own) / double(both) * 100, 'f', 2);
}

} // namespace

QString bnpJotResultPercent(const ResultModel &result)
{
    return jotShare(bnpJotVotes(result), tessaranJotVotes(result));
}

QString tessaranJotResultPercent(const ResultModel &result)
{
    return jotShare(tessaranJotVotes(result), bnpJotVotes(result));
}
