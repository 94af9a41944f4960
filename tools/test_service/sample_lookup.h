#pragma once

// The sample area lookup tree that "/api/data/object/lookup" serves, and the vote
// centres inside it, so that other endpoints (the centre voter download) serve voters
// for exactly these centres.
//
// The tree: the 8 divisions (ids 1-8), their 64 districts (ids 101-164, in the national
// seat order) and all 300 seats (id = 1000 + seat number, "constituencyId" = the seat
// number), numbered and named as the seat table names them (sample_seats.h). Divisions,
// districts and upazilas carry an extra "nameEn" key, as the service adds keys of its own;
// an upazila's is its name in the boundary tables. Three seats go down to the vote centres,
// each through upazilas that the seat's composition in data/boundaries lists for it; every
// other seat has no "upazillas" key and leads nowhere.
//
//   নেত্রকোণা-১ (seat 156): centres 5011-5091
//     দুর্গাপুর: unions without wards (centres directly: 5011-5051, Kullagora's 5012
//                among them) and the municipality দুর্গাপুর পৌরসভা, whose one union has
//                wards (5061-5065); the upazila offers both types
//     কলমাকান্দা: unions only; the union কলমাকান্দা has wards (5071-5073) and also a list
//                of its own centres (5079), which the chooser never shows because wards exist
//   গাজীপুর-২ (seat 194): centres 6101-6113
//     গাজীপুর সদর: the city corporation only (no unions), two zones with wards; 6101
//                "টঙ্গী সরকারি কলেজ" is the large centre (5,000 voters)
//   বগুড়া-৬ (seat 41): centres 7011-7044
//     বগুড়া সদর: unions with wards (7011-7012), without a "wards" key (7021-7022), with an
//                empty "wards" list (7031), and the municipality বগুড়া পৌরসভা whose union
//                holds its centres directly (7041-7044)
//
// All ids are fixed; lookupCentres() lists every centre with a voter count that the
// voter endpoint can use (a few dozen up to 5,000).
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace sample {

struct LookupCentre {
    long long id;
    std::string nameBn;
    int seatNo;           // the seat's "constituencyId"
    std::string seatBn;   // "নেত্রকোণা-১"
    std::string upazila;  // the upazila's Bangla name
    std::string areaPath; // city / union / ward names below the upazila, joined by " > "
    bool reachable;       // false for a union's own centres hidden by its wards
    int voters;           // how many voters the sample roll of the centre should hold
};

// The centres of the tree in tree order.
const std::vector<LookupCentre> &lookupCentres();

// The centre with `id`, or null.
const LookupCentre *lookupCentre(long long id);

// The whole tree as the service sends it (a JSON list of divisions).
const nlohmann::ordered_json &lookupTree();

} // namespace sample
