#include "service/hive_database.h"

#include "platform/paths.h"

#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<HiveBox> &openBox()
{
    static std::unique_ptr<HiveBox> box;
    return box;
}

} // namespace

void HiveDatabase::initialize()
{
    if (openBox())
        return;
    openBox() = HiveBox::open(Paths::documents(), QString::fromLatin1(boxName));
}

nlohmann::json HiveDatabase::get(const QString &key)
{
    const nlohmann::json *value = box().find(key);
    if (!value || value->is_null())
        return nlohmann::json::array();
    return *value;
}

void HiveDatabase::set(const QString &key, const nlohmann::json &value)
{
    box().put(key, value);
}

HiveBox &HiveDatabase::box()
{
    if (!openBox())
        throw std::logic_error("HiveDatabase::initialize() has not opened the box");
    return *openBox();
}

bool HiveDatabase::isOpen()
{
    return openBox() != nullptr;
}

void HiveDatabase::closeForTests()
{
    openBox().reset();
}
