// The box's frame layout: golden frames derived by hand from the layout, written
// byte for byte and read back, and the frames of other types that a box may hold.
#include "service/hive_box.h"
#include "service/hive_frame.h"
#include "support/hive_bytes.h"
#include "support/message_log.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using nlohmann::json;
using namespace hive_bytes;

namespace {

struct Golden {
    const char *what;
    const char *key;
    std::optional<json> value; // none: the frame deletes the key
    const char *hex;
};

// Length, key type 1, key length and key, the typed value, CRC-32.
const Golden goldens[] = {
    {"text", "name", json("ঢাকা"),
     "1f000000 01 04 6e616d65 04 0c000000 e0a6a2 e0a6be e0a695 e0a6be 3b2fc726"},
    {"null", "myContributorAreas", json(nullptr),
     "1d000000 01 12 6d79436f6e7472696275746f724172656173 00 fdf41350"},
    {"list of a whole and a fractional number", "n", json::array({1, 2.5}),
     "22000000 01 01 6e 0a 02000000 01 000000000000f03f 02 0000000000000440 7c21e161"},
    {"map", "m", json{{"id", 7}, {"ok", true}},
     "29000000 01 01 6d 0b 02000000 04 02000000 6964 01 0000000000001c40 04 02000000 6f6b 03 01 f754264d"},
    {"text before its delete", "lookup", json("x"), "16000000 01 06 6c6f6f6b7570 04 01000000 78 ffcf779a"},
    {"delete", "lookup", std::nullopt, "10000000 01 06 6c6f6f6b7570 910e6999"},
};

class HiveFrameFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString hivePath() const { return dir.path() + "/velmora_db.hive"; }
    std::unique_ptr<HiveBox> open() { return HiveBox::open(dir.path(), "velmora_db"); }
};

} // namespace

TEST(HiveFrameGolden, EncodesEachFrameByteForByte)
{
    for (const Golden &g : goldens) {
        const QByteArray frame = HiveFrame::encode(std::string(g.key), g.value ? &*g.value : nullptr);
        EXPECT_EQ(frame.toHex(' '), fromHex(g.hex).toHex(' ')) << g.what;
    }
}

TEST_F(HiveFrameFile, BoxWritesTheGoldenFramesAndReadsThemBack)
{
    QByteArray expected;
    {
        auto box = open();
        for (const Golden &g : goldens) {
            if (g.value)
                box->put(QString::fromUtf8(g.key), *g.value);
            else
                box->remove(QString::fromUtf8(g.key));
            expected += fromHex(g.hex);
        }
        box->flush();
        EXPECT_EQ(readFile(hivePath()).toHex(' '), expected.toHex(' '));
    }

    auto box = open();
    EXPECT_EQ(box->keys(), QStringList({"m", "myContributorAreas", "n", "name"}));
    EXPECT_EQ(*box->find("name"), json("ঢাকা"));
    ASSERT_NE(box->find("myContributorAreas"), nullptr);
    EXPECT_TRUE(box->find("myContributorAreas")->is_null());
    const json &list = *box->find("n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].is_number_integer());
    EXPECT_EQ(list[0].get<int>(), 1);
    EXPECT_TRUE(list[1].is_number_float());
    EXPECT_EQ(list[1].get<double>(), 2.5);
    EXPECT_EQ(*box->find("m"), (json{{"id", 7}, {"ok", true}}));
    EXPECT_TRUE((*box->find("m"))["id"].is_number_integer());
    EXPECT_EQ(box->find("lookup"), nullptr);
    EXPECT_EQ(box->deletedEntries(), 1); // the delete superseded "lookup"
}

TEST_F(HiveFrameFile, NumbersKeepTheirKindsAndWholeNumbersBeyond2To53ReadBackRounded)
{
    struct Case {
        json written;
        json read;
    };
    const Case cases[] = {
        {json(0), json(0)},
        {json(-1), json(-1)},
        {json(9007199254740992LL), json(9007199254740992LL)},
        {json(9007199254740993LL), json(9007199254740992LL)}, // 2^53 + 1
        {json(std::numeric_limits<std::uint64_t>::max()), json(std::numeric_limits<std::uint64_t>::max())},
        {json(12.0), json(12.0)},
        {json(-0.5), json(-0.5)},
        {json(1e300), json(1e300)},
        {json(true), json(true)},
        {json(""), json("")},
        {json::array(), json::array()},
        {json::object(), json::object()},
        {json::array({nullptr, json::array({"ক", 2}), json{{"a", json::array()}}}),
         json::array({nullptr, json::array({"ক", 2}), json{{"a", json::array()}}})},
    };
    {
        auto box = open();
        for (size_t i = 0; i < std::size(cases); ++i)
            box->put(QString::number(i), cases[i].written);
    }
    auto box = open();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const json *read = box->find(QString::number(i));
        ASSERT_NE(read, nullptr) << i;
        EXPECT_EQ(*read, cases[i].read) << i << ": " << cases[i].written.dump();
        EXPECT_EQ(read->type(), cases[i].read.type()) << i << ": " << cases[i].written.dump();
    }
}

TEST(HiveFrameLimits, RefusesATextKeyOfMoreThan255Bytes)
{
    EXPECT_NO_THROW(HiveFrame::encode(std::string(255, 'k'), nullptr));
    EXPECT_THROW(HiveFrame::encode(std::string(256, 'k'), nullptr), std::invalid_argument);
    QTemporaryDir dir;
    auto box = HiveBox::open(dir.path(), "velmora_db");
    EXPECT_THROW(box->put(QString(200, QChar(0x0995)), json(1)), std::invalid_argument); // 600 bytes of UTF-8
    EXPECT_EQ(box->length(), 0);
    EXPECT_EQ(box->queuedWrites(), 0);
}

namespace {

// `depth` lists (or maps under "a") around the number 1: the number sits at `depth`.
json nested(int depth, bool maps)
{
    json value = 1;
    for (int i = 0; i < depth; ++i)
        value = maps ? json{{"a", std::move(value)}} : json::array({std::move(value)});
    return value;
}

} // namespace

// What the box writes it must be able to open again: a value nested beyond what the
// reader accepts is refused at write time, nothing is written, and the box still opens.
TEST(HiveFrameLimits, OneNestingLimitForWritingAndReading)
{
    const struct {
        const char *what;
        int depth;
        bool maps;
        bool stored;
    } cases[] = {
        {"lists at the limit", HiveFrame::maximumDepth, false, true},
        {"lists one level beyond", HiveFrame::maximumDepth + 1, false, false},
        {"maps at the limit", HiveFrame::maximumDepth, true, true},
        {"maps one level beyond", HiveFrame::maximumDepth + 1, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const json value = nested(c.depth, c.maps);
        {
            auto box = HiveBox::open(dir.path(), "velmora_db");
            box->put("good", json("ঢাকা"));
            if (c.stored) {
                box->put("treeJson", value);
            } else {
                EXPECT_THROW(HiveFrame::encode(std::string("treeJson"), &value), std::invalid_argument);
                EXPECT_THROW(box->put("treeJson", value), std::invalid_argument);
                EXPECT_FALSE(box->contains("treeJson"));
                EXPECT_EQ(box->queuedWrites(), 1) << "only the good entry";
            }
        }
        auto reopened = HiveBox::open(dir.path(), "velmora_db");
        ASSERT_NE(reopened->find("good"), nullptr);
        EXPECT_EQ(reopened->contains("treeJson"), c.stored);
        if (c.stored) {
            EXPECT_EQ(*reopened->find("treeJson"), value);
        }
    }
}

TEST(HiveFrameLimits, MapKeysThatHoldMapKeysStayLinear)
{
    // Each level's key is a map whose only key is the level below; spelled out as JSON,
    // every level escapes the quotes and backslashes of the one below, so the text would
    // double with each level. A few levels read as their text; forty are refused, at once.
    const auto keyedBy = [](int levels) {
        QByteArray key = fromHex("04 01000000 22"); // the text "\""
        for (int i = 0; i < levels; ++i)
            key = fromHex("0b 01000000") + key + fromHex("00");
        return frame(textKey("k") + key);
    };
    const QByteArray shallow = keyedBy(2);
    const HiveFrame::Decoded read = HiveFrame::decode(shallow.constData(), quint32(shallow.size()));
    EXPECT_EQ(read.value, (json{{R"({"\"":null})", nullptr}}));

    const QByteArray deep = keyedBy(40);
    EXPECT_THROW(HiveFrame::decode(deep.constData(), quint32(deep.size())), HiveFrame::FormatError);
}

// Types this system does not write but a box may hold.
TEST_F(HiveFrameFile, ReadsTheOtherValueTypes)
{
    struct Case {
        const char *what;
        QByteArray value; // type byte and payload
        json expected;
    };
    const Case cases[] = {
        {"true/false: any byte but 0 is true", fromHex("03 02"), json(true)},
        {"whole number drops its fraction", QByteArray("\x01", 1) + f64(-3.99), json(-3)},
        {"list of bytes", fromHex("05 02000000 03 ff"), json::array({3, 255})},
        {"list of whole numbers", QByteArray("\x06", 1) + u32(2) + f64(1) + f64(2.9), json::array({1, 2})},
        {"list of fractional numbers", QByteArray("\x07", 1) + u32(1) + f64(0.5), json::array({0.5})},
        {"list of true/false", fromHex("08 03000000 01 00 07"), json::array({true, false, true})},
        {"list of texts", fromHex("09 02000000 03000000 e0a695 00000000"), json::array({"ক", ""})},
        {"date and time", QByteArray("\x10", 1) + f64(1700000000123.0), json(1700000000123LL)},
        {"date and time with zone", QByteArray("\x12", 1) + f64(1700000000123.0) + "\x01", json(1700000000123LL)},
        {"big whole number", fromHex("11 03 2d3432"), json(-42)},
        {"big whole number beyond 64 bits", QByteArray("\x11\x1e", 2) + "123456789012345678901234567890",
         json("123456789012345678901234567890")},
    };
    QByteArray file;
    for (size_t i = 0; i < std::size(cases); ++i)
        file += frame(textKey(QByteArray::number(qulonglong(i))) + cases[i].value);
    // A number key: kept, but not among the text keys.
    file += frame(fromHex("00 4d000000 0401000000 7a")); // 77
    ASSERT_TRUE(writeFile(hivePath(), file));

    auto box = open();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const json *read = box->find(QString::number(i));
        ASSERT_NE(read, nullptr) << cases[i].what;
        EXPECT_EQ(*read, cases[i].expected) << cases[i].what;
        EXPECT_EQ(read->type(), cases[i].expected.type()) << cases[i].what;
    }
    EXPECT_EQ(box->length(), int(std::size(cases)) + 1);
    EXPECT_EQ(box->keys().size(), int(std::size(cases)));
    EXPECT_EQ(box->find("77"), nullptr) << "the number key 77 is not the text key \"77\"";
}

// Map keys are typed values in the format: a box written by another writer may hold maps
// whose keys are numbers, true/false or null. They open and read with their keys as text.
TEST_F(HiveFrameFile, MapsWithNumberBoolAndNullKeysOpenAndReadBack)
{
    // One entry, key then value, both typed.
    const auto entry = [](const QByteArray &key, const QByteArray &value) { return key + value; };
    const QByteArray text1 = fromHex("04 01000000 61");        // "a"
    const QByteArray whole = QByteArray("\x01", 1) + f64(5);   // 5
    const QByteArray fraction = QByteArray("\x02", 1) + f64(1.5);
    const struct {
        const char *what;
        QByteArray key;
        const char *expectedKey;
    } cases[] = {
        {"whole number", whole, "5"},
        {"negative whole number", QByteArray("\x01", 1) + f64(-12), "-12"},
        {"fractional number", fraction, "1.5"},
        {"true", fromHex("03 01"), "true"},
        {"false", fromHex("03 00"), "false"},
        {"null", fromHex("00"), "null"},
        {"big whole number", fromHex("11 02 3432"), "42"},
        {"list", fromHex("0a 01000000") + whole, "[5]"},
        {"text", text1, "a"},
    };
    QByteArray file;
    for (size_t i = 0; i < std::size(cases); ++i)
        file += frame(textKey(QByteArray::number(qulonglong(i))) + fromHex("0b 01000000")
                      + entry(cases[i].key, fromHex("04 03000000 e0a695")));
    // A map mixing kinds, nested in a list, as a division record written elsewhere might be.
    file += frame(textKey("mixed") + fromHex("0a 01000000 0b 03000000") + entry(text1, whole)
                  + entry(whole, fromHex("03 01")) + entry(fromHex("00"), fromHex("00")));
    ASSERT_TRUE(writeFile(hivePath(), file));

    auto box = open();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const json *read = box->find(QString::number(i));
        ASSERT_NE(read, nullptr) << cases[i].what;
        EXPECT_EQ(*read, (json{{cases[i].expectedKey, "ক"}})) << cases[i].what;
    }
    ASSERT_NE(box->find("mixed"), nullptr);
    EXPECT_EQ(*box->find("mixed"), json::array({json{{"a", 5}, {"5", true}, {"null", nullptr}}}));
    // What was read is written back with text keys and reads the same after reopening.
    box->put("mixed", *box->find("mixed"));
    box.reset();
    box = open();
    EXPECT_EQ(*box->find("mixed"), json::array({json{{"a", 5}, {"5", true}, {"null", nullptr}}}));
}

// The typed reading keeps every map key as written, to any depth, also after a failed
// write of a new value; a value written again by this program has text keys.
TEST_F(HiveFrameFile, MapKeysReadBackAsTheyWereWritten)
{
    const QByteArray whole = QByteArray("\x01", 1) + f64(5);
    const QByteArray text1 = fromHex("04 01000000 61"); // "a"
    const struct {
        const char *what;
        QByteArray key;
        BoxValue expected;
    } cases[] = {
        {"whole number", whole, BoxValue(5)},
        {"negative whole number", QByteArray("\x01", 1) + f64(-12), BoxValue(-12)},
        {"fractional number", QByteArray("\x02", 1) + f64(1.5), BoxValue(1.5)},
        {"true", fromHex("03 01"), BoxValue(true)},
        {"null", fromHex("00"), BoxValue()},
        {"big whole number", fromHex("11 02 3432"), BoxValue(42)},
        {"list", fromHex("0a 01000000") + whole, BoxValue::list({BoxValue(5)})},
    };
    QByteArray file;
    for (size_t i = 0; i < std::size(cases); ++i)
        file += frame(textKey(QByteArray::number(qulonglong(i))) + fromHex("0a 01000000 0b 02000000") + cases[i].key
                      + fromHex("03 01") + text1 + whole);
    ASSERT_TRUE(writeFile(hivePath(), file));

    auto box = open();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::optional<BoxValue> read = box->findValue(QString::number(i));
        ASSERT_TRUE(read);
        const BoxValue expected = BoxValue::list(
            {BoxValue::anyMap({{cases[i].expected, BoxValue(true)}, {BoxValue("a"), BoxValue(5)}})});
        EXPECT_EQ(*read, expected);
    }
    EXPECT_FALSE(box->findValue("absent"));

    // A failed write brings the typed entry back with the old value.
    const BoxValue before = *box->findValue("0");
    box->setWriteFault([](qint64 size) { return size / 2; });
    box->put("0", json::object({{"5", false}}));
    EXPECT_EQ(*box->findValue("0"), BoxValue::anyMap({{BoxValue("5"), BoxValue(false)}}));
    MessageLog log;
    box->flush();
    EXPECT_EQ(*box->findValue("0"), before);

    // A new value replaces it, and reads back with the text keys it was written with.
    box->setWriteFault(nullptr);
    box->put("0", json::object({{"5", false}}));
    box.reset();
    box = open();
    EXPECT_EQ(*box->findValue("0"), BoxValue::anyMap({{BoxValue("5"), BoxValue(false)}}));
    EXPECT_EQ(*box->findValue("1"), BoxValue::list({BoxValue::anyMap(
                                        {{BoxValue(-12), BoxValue(true)}, {BoxValue("a"), BoxValue(5)}})}));
}

// A frame whose checksum is right but whose content the format does not define is
// not damage to cut off: opening fails and the file stays as it is.
TEST_F(HiveFrameFile, ACheckedFrameOfUndefinedContentMakesOpeningFail)
{
    struct Case {
        const char *what;
        QByteArray body; // key type, key, value
        const char *message;
    };
    const Case cases[] = {
        {"value type 13", textKey("k") + fromHex("0d"), "the value type 13 is not defined"},
        {"value type 255", textKey("k") + fromHex("ff 00"), "the value type 255 is not defined"},
        {"value type 13 inside a list", textKey("k") + fromHex("0a 01000000 0d"), "the value type 13 is not defined"},
        {"key type 2", fromHex("02 01 6b 00"), "the key type 2 is not defined"},
        {"references to box entries", textKey("k") + fromHex("0c 00000000"), "references to box entries"},
        {"count past the frame", textKey("k") + fromHex("0a ff000000 00"), "past the end of the frame"},
        {"text past the frame", textKey("k") + fromHex("04 09000000 6162"), "past the end of the frame"},
        {"text key past the frame", fromHex("01 09 6b"), "past the end of the frame"},
        {"text not UTF-8", textKey("k") + fromHex("04 02000000 c328"), "not valid UTF-8"},
        {"bytes after the value", textKey("k") + fromHex("00 00"), "left over"},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = frame(textKey("a") + fromHex("03 01")) + frame(c.body) + QByteArray("\x00\x01", 2);
        ASSERT_TRUE(writeFile(hivePath(), bytes));
        try {
            open();
            ADD_FAILURE() << c.what << ": opened";
        } catch (const HiveError &e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find("the frame at byte 13"), std::string::npos) << c.what << ": " << message;
        }
        EXPECT_EQ(readFile(hivePath()), bytes) << c.what;
    }
}
