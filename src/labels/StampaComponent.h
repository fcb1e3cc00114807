#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace melvorn::db {
class Statement;
class Transaction;
} // namespace melvorn::db

namespace melvorn::labels {

class TStampaTermica2024;

// One print run of list labels: the rows of ZEMLISTA in an ID range, each
// filling the template <bin folder>/Report/<name> and going to the printer
// as one raw job. Reads in the given transaction (the list window's).
class TStampaComponent final
{
public:
    TStampaComponent(db::Transaction &Transaction, const QString &Stampante, const QString &DirectoryBin,
                     const QString &NomeReport, bool CopiaSuClipboard);
    ~TStampaComponent();
    TStampaComponent(const TStampaComponent &) = delete;
    TStampaComponent &operator=(const TStampaComponent &) = delete;

    // Opens the printer, then loads the template. Throws LabelsError
    // ("Stampante non specificata", the printer's own failures, "Report non
    // specificato", "Report \"<path>\" non trovato").
    void Prepara();
    // The lowest and highest ID of ZEMLISTA, both 0 for an empty table.
    void LeggiRange(int &Primo, int &Ultimo);
    // The rows of the range in ID order, on the first of them.
    void Apri(int Primo, int Ultimo);
    // Fills the template from the current row and prints it.
    void StampaRecord();
    void Avanti();

    bool Fine() const { return m_Fine; }
    int NumeroRecord() const { return m_NumeroRecord; }
    // <bin folder>/Report/<name>, as a local path.
    QString PercorsoReport() const;

private:
    db::Statement &Query();

    db::Transaction &m_Transaction;
    int m_IdInizio = 0;
    int m_IdFine = 0;
    QString m_Stampante;
    QString m_DirectoryBin;
    QString m_NomeReport;
    int m_NumeroRecord = 0;
    bool m_Fine = true;
    std::unique_ptr<db::Statement> m_Query;
    QString m_Modello; // the template's text, lines ended by CR LF
    std::unique_ptr<TStampaTermica2024> m_Stampa;
    bool m_CopiaSuClipboard = false;
};

} // namespace melvorn::labels
