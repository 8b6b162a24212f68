#pragma once
// The process-wide unit database (UDUNITS-2 XML), with the unit categories
// the unit selection widgets show.

#include <QString>
#include <QStringList>
#include <QVector>
#include <mutex>

struct ut_system;
struct UnitData;

class UnitManager {
public:
    static UnitManager& instance();

    // Loads fileName (normally "udunits2.xml") from directory. The third and
    // fourth arguments are reserved (callers pass "" and false). False with
    // errorText when the database cannot be read; a second successful call
    // replaces nothing and returns true.
    bool init(const QString& directory, const QString& fileName, const QString& reserved,
              bool reservedFlag, QString& errorText);
    bool isInitialized() const;

    // Categories are numbered 1..numCategories().
    int numCategories() const;
    QString categoryName(int category) const;
    QStringList categorySymbols(int category) const;

private:
    friend class Unit;
    friend class UnitConverter;
    UnitManager() = default;
    UnitManager(const UnitManager&) = delete;
    UnitManager& operator=(const UnitManager&) = delete;

    // Loads the packaged database when nobody called init first.
    ut_system* system();
    void buildCategories();
    // The parsed unit with its category; null for a text the database does not know.
    UnitData* parse(const QString& name);

    struct Category {
        QString name;
        QStringList symbols;
    };

    // udunits keeps global parser state: parsing and converter creation
    // happen under this lock.
    mutable std::recursive_mutex _mutex;
    // A replaced database stays loaded: units made from it keep working.
    // Neither is ever freed, so units in static objects outlive nothing.
    ut_system* _system = nullptr;
    QVector<ut_system*> _retired;
    QString _databaseFile;
    QVector<Category> _categories;
    QVector<UnitData*> _references;  // one reference unit per category
};
