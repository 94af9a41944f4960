#pragma once

// The area lookup tree: the service's list of administrative areas from the divisions
// down to the vote centres, as "/api/data/object/lookup" sends it and as the key-value
// box keeps it under "lookup".
//
//   Lookup (division) > District > Constituency > Upazilla > Union            > [Ward >] Center
//                                                          > City > Union     > [Ward >] Center
//
// Every level has an integer `id` and an optional Bangla name `nameBn`; every level but
// the leaf has optional lists of the next one. A list is either unset (the key was
// missing or null) or a list, and unset and empty stay apart through reading and
// writing. Records have no equality: the chooser compares them by `id` or by `nameBn`.
//
// Readers are strict: "id" must be an integer (not "12", not 12.5, not 12.0), "nameBn" a
// text, a list a JSON array of objects. Any wrong value fails with JsonError, and a
// failure anywhere inside a division fails the whole tree. Keys that are not fields are
// ignored. Writers put the keys in field order; "id", "nameBn" (and "constituencyId")
// are always written, null when unset; a list only when it is set.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

struct Center {
    qint64 id = 0;
    std::optional<QString> nameBn;

    static Center fromJson(const nlohmann::json &json);
    static Center fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};

struct Ward {
    qint64 id = 0;
    std::optional<QString> nameBn;
    std::optional<std::vector<Center>> centers;

    static Ward fromJson(const nlohmann::json &json);
    static Ward fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};

struct Union {
    qint64 id = 0;
    std::optional<QString> nameBn;
    std::optional<std::vector<Ward>> wards;
    std::optional<std::vector<Center>> centers;

    static Union fromJson(const nlohmann::json &json);
    static Union fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};

// A city corporation or municipality.
struct City {
    qint64 id = 0;
    std::optional<QString> nameBn;
    std::optional<std::vector<Union>> unions;

    static City fromJson(const nlohmann::json &json);
    static City fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};

struct Upazilla {
    qint64 id = 0;
    std::optional<QString> nameBn;
    std::optional<std::vector<Union>> unions;
    std::optional<std::vector<City>> cities;

    static Upazilla fromJson(const nlohmann::json &json);
    static Upazilla fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};

// A parliamentary seat. `constituencyId` is the seat's number at the service; it is only
// carried through reading and writing.
struct Constituency {
    qint64 id = 0;
    std::optional<qint64> constituencyId;
    std::optional<QString> nameBn;
    std::optional<std::vector<Upazilla>> upazillas;

    static Constituency fromJson(const nlohmann::json &json);
    static Constituency fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};

struct District {
    qint64 id = 0;
    std::optional<QString> nameBn;
    std::optional<std::vector<Constituency>> constituencies;

    static District fromJson(const nlohmann::json &json);
    static District fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};

// A division, the top of the tree.
struct Lookup {
    qint64 id = 0;
    std::optional<QString> nameBn;
    std::optional<std::vector<District>> districts;

    static Lookup fromJson(const nlohmann::json &json);
    static Lookup fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;
};

// The divisions of a stored tree: the value kept under "lookup" in the box (or the list
// the service sent). The value must be a list (else JsonError); an empty list gives no
// divisions. An element that is an object is read as a division; any other element
// gives the nameless division with `id` 0. The stored order is kept.
std::vector<Lookup> readStoredLookupTree(const nlohmann::json &stored);
