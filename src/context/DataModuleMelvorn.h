#pragma once

#include <QObject>

namespace melvorn {

class TTabXForm;

// Created once per entry-point call over its call context and handed to the
// feature window: fills the settings "Archivio", "BinDir" and "TabTempDir"
// from the user's company parameters and connects the main database. It
// does not own the call context.
class TDataModuleMelvorn final : public QObject
{
    Q_OBJECT
public:
    TDataModuleMelvorn(QObject *AOwner, TTabXForm &TabX);
    ~TDataModuleMelvorn() override;

    TTabXForm &TabX() const { return *m_TabX; }

private:
    TTabXForm *m_TabX;
};

} // namespace melvorn
