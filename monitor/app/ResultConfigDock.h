/*
 * Declares a dock widget that keeps a list of shared results beside one current result, and a tree
 * widget that supplies its own drag data. Results are added, removed and renamed through slots,
 * mostly keyed by a string id, and a signal carries the id when the current one changes.
 */
#pragma once
// The remote results shown in the results tabs: their rules, data sources,
// evaluation points and graphics. Graphics are dragged onto the charts.

#include <QDockWidget>
#include <QList>
#include <QSharedPointer>
#include <QTreeWidget>

class OvcResultsData;
class QComboBox;
class QTextEdit;
struct OvCommClientTrackedRuleDataInfo;

class ResultConfigTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ResultConfigTree(QWidget* parent);

protected:
    QStringList mimeTypes() const override;
    // Qt calls this when a drag starts; a null return means that no drag begins.
    QMimeData* mimeData(const QList<QTreeWidgetItem*> items) const override;
};

class ResultConfigDock : public QDockWidget
{
    Q_OBJECT
public:
    explicit ResultConfigDock(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ResultConfigDock() override;

    static QString dataInfoDetails(const OvCommClientTrackedRuleDataInfo& info);

signals:
    void currentResultChanged(QString id);

public slots:
    void addResult(QSharedPointer<OvcResultsData>& result);
    void removeResult(QString id);
    void resultRenamed(QString oldId, QString newId);
    void clearResults();
    void setCurrentResult(QString id);

private slots:
    void currentResultCmbItemChanged(int currentIndex);
    void currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void ruleDataAvailable();

private:
    int resultIndex(QString id) const;
    void updateResultTree(int index);

    QList<QSharedPointer<OvcResultsData>> results;
    // A second owner: this pointer keeps its result alive even after its list entry is gone.
    QSharedPointer<OvcResultsData> currentResult;
    bool updatingCombo = false;
    QComboBox* _resultCmb;
    ResultConfigTree* _resultTree;
    QTextEdit* _detailsTed;
};
