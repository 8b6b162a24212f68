/*
 * Loads a UDUNITS-2 database, parses unit texts against it and sorts units into numbered
 * categories. init() reads the file and rebuilds the categories; parse() and the category getters
 * first go through system(), which calls init() with a default file when nothing is loaded. These
 * nested calls take the same mutex again, which is why it is recursive. A category number is a
 * position in the table below plus one, and it is what a parsed unit carries.
 */
#include "UnitManager.h"

#include "UnitData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

namespace {

// The categories offered to users, each defined by one reference unit: a unit
// belongs to the first category whose reference it converts to. Frequently
// used prefixed forms are listed because the database lists only base forms.
struct CategoryDef {
    const char* name;
    const char* reference;
    const char* common;  // space separated
};

// The order matters twice: it fixes the category numbers, and the first convertible reference
// wins. "Pa" is the tenth entry, so "kPa" gets category 10. The last field is split at spaces, so
// a symbol in it cannot contain one, and each symbol must convert to the entry's own reference.
const CategoryDef categoryDefs[] = {
    {"Length", "m", "m mm cm km"},
    {"Area", "m^2", "m^2 mm^2 cm^2 km^2"},
    {"Volume", "m^3", "m^3 cm^3 L"},
    {"Mass", "kg", "kg g t"},
    {"Time", "s", "s min h d"},
    {"Temperature", "K", "K °C"},
    {"Velocity", "m/s", "m/s mm/s km/h"},
    {"Acceleration", "m/s^2", "m/s^2"},
    {"Force", "N", "N kN MN"},
    {"Pressure", "Pa", "Pa kPa MPa GPa"},
    {"Energy", "J", "J kJ MJ"},
    {"Power", "W", "W kW MW"},
    {"Density", "kg/m^3", "kg/m^3 g/cm^3"},
    {"Dynamic viscosity", "Pa.s", "Pa.s mPa.s"},
    {"Dimensionless", "1", "1"},
};

// The caller owns the result and releases it with ut_free. Null means blank text or text udunits
// cannot parse.
ut_unit* parseText(const ut_system* system, const QString& text)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    return utf8.isEmpty() ? nullptr : ut_parse(system, utf8.constData(), UT_UTF8);
}

// The first symbol (else the singular name) of every <unit> of an XML
// database file and the files it imports, in file order.
void collectUnitNames(const QString& path, QStringList& names, QSet<QString>& visited)
{
    // The canonical path is empty for a file that does not exist. It also gives one spelling per
    // file, so files that import each other end the recursion here.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.insert(canonical);
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    QString symbol, singular;
    bool inUnit = false;
    int aliasDepth = 0;
    // atEnd() also turns true on an XML error, so a malformed file keeps the names collected up to
    // that point.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto tag = xml.name();
            if (tag == QLatin1String("import")) {
                // An import path is relative to the file that names it, not to the working
                // directory.
                collectUnitNames(QFileInfo(canonical).dir().filePath(xml.readElementText().trimmed()),
                                 names, visited);
            } else if (tag == QLatin1String("unit")) {
                inUnit = true;
                symbol.clear();
                singular.clear();
            } else if (tag == QLatin1String("aliases")) {
                ++aliasDepth;
            } else if (inUnit && aliasDepth == 0 && tag == QLatin1String("symbol") && symbol.isEmpty()) {
                // Symbols outside a unit element, or inside its aliases, are passed over.
                // readElementText() also consumes the closing tag, so the end branch below does
                // not see it.
                symbol = xml.readElementText().trimmed();
            } else if (inUnit && aliasDepth == 0 && tag == QLatin1String("singular") &&
                       singular.isEmpty()) {
                singular = xml.readElementText().trimmed();
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("aliases")) {
                --aliasDepth;
            } else if (xml.name() == QLatin1String("unit")) {
                inUnit = false;
                const QString name = symbol.isEmpty() ? singular : symbol;
                if (!name.isEmpty())
                    names.append(name);
            }
        }
    }
}

}  // namespace

// The struct owns its ut_unit. Copying a UnitData would free the same unit twice, so it is handed
// around by pointer.
UnitData::~UnitData()
{
    ut_free(unit);
}

UnitManager& UnitManager::instance()
{
    // Never destroyed: units held by static objects may be freed after main.
    static UnitManager* manager = new UnitManager;
    return *manager;
}

bool UnitManager::init(const QString& directory, const QString& fileName, const QString&, bool,
                       QString& errorText)
{
    const QString path = QDir(directory).filePath(fileName);
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        errorText = QStringLiteral("Unit database file '%1' not found.").arg(path);
        return false;
    }
    // Only the file already loaded is skipped. A different path goes on to be read and takes over
    // as the current database.
    if (_system && canonical == _databaseFile)
        return true;
    ut_set_error_message_handler(ut_ignore);
    // Nothing in the manager has changed yet, so a failed read leaves the previous database and
    // its categories in use.
    ut_system* system = ut_read_xml(canonical.toLocal8Bit().constData());
    if (!system) {
        errorText = QStringLiteral("Unit database file '%1' could not be read (udunits status %2).")
                        .arg(path)
                        .arg(int(ut_get_status()));
        return false;
    }
    if (_system)
        _retired.append(_system);
    // Both fields must be set before buildCategories(), which parses with _system and reads unit
    // names from _databaseFile.
    _system = system;
    _databaseFile = canonical;
    buildCategories();
    return true;
}

bool UnitManager::isInitialized() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    return _system != nullptr;
}

ut_system* UnitManager::system()
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    if (!_system) {
        ut_set_error_message_handler(ut_ignore);
        QString error;
        // The packaged database, where the library itself would look for it.
        const char* env = getenv("UDUNITS2_XML_PATH");
        // An environment variable that is set but empty counts as unset. The path is then split
        // into the directory and file name init() expects.
        const QFileInfo file(env && *env ? QString::fromLocal8Bit(env)
                                         : QStringLiteral(ORVA_DEFAULT_UNITS_FILE));
        // The error text is dropped, so callers see only a null system. As _system stays null
        // after a failure, the next call tries to load again.
        init(file.absolutePath(), file.fileName(), QString(), false, error);
    }
    return _system;
}

// Expects the caller to hold _mutex. It starts from empty lists, so it can run again after a
// database is replaced.
void UnitManager::buildCategories()
{
    _categories.clear();
    qDeleteAll(_references);
    _references.clear();
    QVector<ut_unit*> references;
    for (const CategoryDef& def : categoryDefs) {
        Category category;
        category.name = QString::fromUtf8(def.name);
        category.symbols = QString::fromUtf8(def.common).split(' ', Qt::SkipEmptyParts);
        _categories.append(category);
        references.append(parseText(_system, QString::fromUtf8(def.reference)));
        // The size is read after the append, so "Length" gets 1. A reference that fails to parse
        // is stored with a null unit, which keeps positions and numbers aligned; the loops that
        // use it test for null. The local vector only borrows these pointers.
        _references.append(new UnitData{references.last(), int(_categories.size())});
    }

    QStringList names;
    QSet<QString> visited;
    collectUnitNames(_databaseFile, names, visited);
    for (const QString& name : names) {
        ut_unit* unit = parseText(_system, name);
        if (!unit)
            continue;
        for (int c = 0; c < references.size(); ++c) {
            if (references[c] && ut_are_convertible(unit, references[c])) {
                // A database symbol such as "m" may already be there from the table's common
                // forms, so duplicates are left out.
                if (!_categories[c].symbols.contains(name))
                    _categories[c].symbols.append(name);
                // Stopping at the first match follows the same rule as parse(), so a listed symbol
                // reports the category it is listed under.
                break;
            }
        }
        ut_free(unit);
    }
}

// Returns a new object the caller owns; Unit puts it in a shared pointer. A unit that matches no
// reference is still returned, with category 0.
UnitData* UnitManager::parse(const QString& name)
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // Must come before the loop over _references, because a first load fills that list.
    ut_system* units = system();
    ut_unit* unit = units ? parseText(units, name) : nullptr;
    if (!unit)
        return nullptr;
    auto* data = new UnitData{unit, 0};
    for (const UnitData* reference : _references) {
        if (reference->unit && ut_are_convertible(unit, reference->unit)) {
            data->category = reference->category;
            break;
        }
    }
    return data;
}

int UnitManager::numCategories() const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    // The categories come with the database: load it when nobody has yet.
    const_cast<UnitManager*>(this)->system();
    return _categories.size();
}

QString UnitManager::categoryName(int category) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    const_cast<UnitManager*>(this)->system();
    // The lower bound also turns away 0, the number of a unit without a category, before it would
    // index position -1.
    return category >= 1 && category <= _categories.size() ? _categories[category - 1].name
                                                           : QString();
}

QStringList UnitManager::categorySymbols(int category) const
{
    std::lock_guard<std::recursive_mutex> lock(_mutex);
    const_cast<UnitManager*>(this)->system();
    return category >= 1 && category <= _categories.size() ? _categories[category - 1].symbols
                                                           : QStringList();
}
