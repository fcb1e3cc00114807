#pragma once

#include "output/ProgettoLst6.h"

#include <QObject>
#include <QString>

#include <vector>

namespace melvorn::db {
class Database;
}

namespace melvorn::output {

// The print job of a data grid: for each run it fits the grid's stored
// visible columns (STOASP1) to an A4 page, writes a report project for
// them and hands it, with the grid's statement and a title, to the report
// library ("Torb.dll"), which runs the statement and shows the preview or
// the layout designer. The project file lives only during a run.
class TKVTGridStampa final : public QObject
{
    Q_OBJECT
public:
    // Owner: the grid; the job lives until it goes.
    explicit TKVTGridStampa(QObject *Owner = nullptr);
    ~TKVTGridStampa() override;

    // "StKVTGrid_" + the construction time (17 digits) + ".LST", for the
    // job's whole life.
    const QString NomeFile;
    qint32 CodiceProgetto = 0;
    qint32 Situazione = 0; // as the grid stores its layout (negative when positions are not kept)
    qint32 Utente = 0;
    QString Titolo;    // the grid's main table; the print is "Stampa " + Titolo
    QString SQLStampa; // the grid's statement, each line ended by CR LF
    QString Cartella;  // the bin folder; empty: the host folder
    db::Database *Database = nullptr; // holds STOASP1; not owned
    QString Intestazione1;
    QString Intestazione2;
    quint8 AllineamentoIntestazione = 0; // 0 left, 1 centred
    QString Orientamento = QStringLiteral("VERTICALE"); // or "ORIZZONTALE"
    qint32 DimensioneFont = 10;
    bool NumeraPagine = false;
    bool TroncaTesti = false;
    bool ForzaUltimaColonna = false;

    // The file as the system writes it: "report\" + NomeFile in Cartella
    // (with or without its final separator), or NomeFile in the host folder.
    // Created at paths::toLocalPath of it.
    QString PercorsoFileLst() const;
    // Writes the project of the grid's visible columns. Throws DbError or
    // dbutil::FileError and then leaves no file behind.
    void CreaFileLst();
    void CancellaFileLst();
    // One run: 0 preview, 1 layout designer. The file is gone afterwards.
    // A failure of CreaFileLst throws before anything is sent.
    void EseguiStampa(int Modo);
    void Anteprima() { EseguiStampa(0); }
    void EditaReport() { EseguiStampa(1); }

    // The visible columns of this grid's stored layout, by position.
    std::vector<RigaAspettoLst> LeggiColonne() const;
    OpzioniLst Opzioni() const;

private:
    // The request text for the report library.
    QString Richiesta(int Modo) const;
};

} // namespace melvorn::output
