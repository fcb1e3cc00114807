#pragma once

#include <QString>
#include <QtGlobal>

// Small text routines used across the system.
namespace melvorn::dbutil {

// Copies of Ch followed by S, Len characters in all; S unchanged when it
// already has Len characters or more (never cut).
QString RiempiASinistra(const QString &S, int Len, QChar Ch);
// S followed by copies of Ch up to Len characters; S unchanged when not shorter.
QString RiempiADestra(const QString &S, int Len, QChar Ch);
// S without its trailing blanks (code 32 only).
QString TogliSpaziFinali(const QString &S);
// S with every blank removed.
QString TogliSpazi(const QString &S);
// S with every CR and every LF replaced by one blank each.
QString ACapoInSpazi(const QString &S);

// The N-th field (from 1) of S, fields separated by Sep, with every blank
// removed; N = 0 gives S unchanged. Only the first character of a longer
// separator is skipped between fields, so callers use one character.
// Asking beyond the last field gives empty text.
QString EstraiCampo(const QString &S, quint8 N, const QString &Sep);

// Testo with every day-first date literal ('d/m/y', day and month of one or
// two digits, year of two or four) rewritten month-first ('m/d/y'). Only a
// literal that is a date as a whole is rewritten, literals found as the
// engine reads them (quoted names and doubled quotes skipped), wherever it
// stands in the text; nothing else changes.
QString ConvertiDateSQL(const QString &Testo);

// The digits of S in their order read as an integer; 0 when S has none (or
// too many to fit an int).
int CifreInIntero(const QString &S);

// Wrapping text into lines of a width (printing, export, the query's
// one-record view).
//
// The next line of Testo from position Inizio (0-based), at most Larghezza
// characters, goes into Riga; returns how many characters of Testo it took.
// A line ends at the end of the text or at a line end (CR LF, LF or CR, each
// taken whole and not copied); at a blank when the next word would not fit
// in the width any more (the blank is taken, not copied); or when the line
// is full (a blank or line end right after it is taken with it). A word
// longer than the width is cut; a blank that does not fit at the start of
// a line is dropped. Returns 0 at the end of the text.
int SpezzaRiga(const QString &Testo, QString &Riga, int Inizio, int Larghezza);
// How many characters of the word that starts at Inizio (up to a blank, a
// line end or the end of the text), at most Larghezza.
int LunghezzaParola(const QString &Testo, int Inizio, int Larghezza);
// Blanks on the left up to the width; a longer text keeps its first
// Larghezza characters; a width of 0 or less gives the empty text.
QString AllineaADestra(const QString &Testo, int Larghezza);
// "%.0n": grouped digits, no decimals ("1.234"); zero gives the empty text.
QString FormattaIntero(double Valore);
// "%.2n": grouped digits, two decimals ("1.234,40"); zero gives the empty
// text unless MostraZero ("0,00").
QString FormattaImporto(double Valore, bool MostraZero = false);

} // namespace melvorn::dbutil
