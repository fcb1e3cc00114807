#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace melvorn::labels {

class TZemGenQrStampa;

// The inputs of the QR-code window and what they give: one code per
// number of the range (prefix + the number padded with zeros), one JPEG
// image per code in the folder. No widgets.
struct TZemGenQr
{
    // The inputs as the window names them, for what it refuses.
    static constexpr const char *CampoPrefisso = "Prefisso";
    static constexpr const char *CampoCartella = "Cartella destinazione";

    qint32 NumeroInizio = 1;
    qint32 NumeroFine = 1;
    qint32 Formattazione = 0; // digits of zero fill
    QString Prefisso;
    QString Cartella;
    qint32 Scala = 10; // pixels per module

    // The checks, in order; throws LabelsError with the first fault's text.
    // The prefix becomes part of file names and, like the folder, is stored
    // in the database: a separator, a control character or a character the
    // database cannot hold is refused before any file is made.
    void Verifica() const;

    // Prefix + the number, padded on the left with "0" up to the zero-fill
    // digits (a longer number is never cut).
    QString CodiceNumero(qint64 Numero) const;
    // The image file of a code: <folder>/<code>.jpg, the folder found
    // whatever the letter case of its existing part, made absolute.
    QString NomeFile(const QString &Codice) const;
    // Numbers in the range (64 bits: the range may hold them all).
    qint64 Conta() const { return qint64(NumeroFine) - NumeroInizio + 1; }
    // How many of the range's image files exist already.
    qint64 ContaFilePresenti() const;

    // The generation loop: for each number, its code, bitmap and JPEG file
    // and, with a print component, its rows. Avanzamento gets the count of
    // numbers done after each one. Throws LabelsError at the first
    // failure; the files written before stay.
    void Genera(TZemGenQrStampa *Stampa, const std::function<void(qint64 Fatti)> &Avanzamento) const;
};

} // namespace melvorn::labels
