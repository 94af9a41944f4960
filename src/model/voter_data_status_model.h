#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// GCC 12 at -O3 takes the names' std::optional<QString> for maybe uninitialised where
// std::stable_sort move-assigns these records (GCC bug 80635, a false alarm); the
// warning is told at this struct's implicit move, so it is silenced here alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// One seat with its voter-data status; also the record of the seat-table rows.
struct VoterDataStatusModel {
    QString constituencyId;                    // "001".."300" from the seat table; the service's text otherwise
    std::optional<QString> constituencyNameBn;
    std::optional<QString> constituencyName;
    bool dataUploaded = false;
    bool ocrCompleted = false;
    bool serviceActive = false;

    // Missing or null: empty id, no names, flags false. A present value of the wrong
    // type (an id or name that is not a text, a flag that is not a boolean) throws JsonError.
    static VoterDataStatusModel fromJson(const nlohmann::json &json);
    static VoterDataStatusModel fromJson(const nlohmann::ordered_json &json);
    // The six keys in the reader's order; a missing name is written as null.
    nlohmann::ordered_json toJson() const;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Lets a seat record sit inside any ordered JSON value (lists of records become arrays of these objects).
inline void to_json(nlohmann::ordered_json &json, const VoterDataStatusModel &model)
{
    json = model.toJson();
}
