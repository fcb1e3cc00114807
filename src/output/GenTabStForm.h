#pragma once

#include "dbutil/LocalTable.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

// The text pages of a printed query answer: fixed-width lines cut into
// numbered pages, each starting with the five header lines and, with page
// numbers, ending with a rule and "Pagina N° n", kept in two local tables
// (TESTATT: one row per page, RIGHET: the lines) that a report prints as
// master and detail.
namespace melvorn::output {

// The pages would pass what NumeroPagina (a small integer) can number, or
// the tables cannot be written; message() is the Italian text to show.
class ErroreTestoStampa : public std::runtime_error
{
public:
    explicit ErroreTestoStampa(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The most pages the page table can number.
inline constexpr int MassimoPagineTesto = 32767;
// The longest line kept ("Descrizione").
inline constexpr int LunghezzaRigaTesto = 136;

class TGenTabStForm final
{
public:
    // Header: title, notes, empty, column titles, rule. Rows per page come
    // from "RigheStampaQuery" of the company's section in
    // "c:\windows\quorvel.ini" (50 when missing or not a number; below 8
    // with page numbers or 6 without they count as 8 and 6, so that a page
    // holds its header and a line). Prepares both tables empty (another
    // program holding one: the next free name) and writes the first page's
    // header. Throws ErroreTestoStampa.
    TGenTabStForm(const QStringList &Intestazione, bool NumeraPagine, const QString &Sezione,
                  const QString &DirectoryLavoro);
    ~TGenTabStForm();
    TGenTabStForm(const TGenTabStForm &) = delete;
    TGenTabStForm &operator=(const TGenTabStForm &) = delete;

    const QString &Caption() const { return m_caption; }
    int RighePerPagina() const { return m_righePerPagina; }
    // Pages written so far.
    int Pagine() const { return m_pagina; }

    // One line (cut to 136 characters), on a new page when this one is full.
    void AggiungiRiga(const QString &Testo);
    void AggiungiPagina();
    // Fills the last page with blank columns and its footer, and writes the
    // tables out (closed) for the report to read.
    void TerminaUltimaPagina();

    // The tables (folder and file as the system writes them).
    db::LocalTable &TabTestatT() { return m_testatT; }
    db::LocalTable &TabRigheT() { return m_righeT; }
    // Folder + "\" + file, as the report engine is told.
    QString PosizioneTestatT() const;
    QString PosizioneRigheT() const;

private:
    void CreaTestatT();
    void CreaRigheT();
    void Prepara(db::LocalTable &Tabella, void (TGenTabStForm::*Crea)());
    void Scrivi(const QString &Testo);
    QString Piede() const;

    QStringList m_intestazione;
    bool m_numeraPagine = true;
    QString m_sezione;
    QString m_directoryLavoro;
    QString m_caption;
    int m_righePerPagina = 50;
    int m_pagina = 0;
    int m_riga = 0;
    db::LocalTable m_testatT;
    db::LocalTable m_righeT;
};

} // namespace melvorn::output
