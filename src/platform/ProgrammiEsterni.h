#pragma once

#include "platform/Processo.h"

#include <QString>
#include <QStringList>

// The outside programs the system names as on Windows: the office suite
// (its spreadsheet program and its converter) and the character converter.
//
// Programs are looked for in the folder MELVORN_PROGRAMS_DIR when it is set
// (and only there: tests put stand-ins in it), else on PATH; the office
// suite's also in /usr/lib/libreoffice/program.
namespace melvorn::programmi {

// The office suite's spreadsheet program as the system's texts name it.
inline const QString kScalcWindows = QStringLiteral("C:\\Program Files\\LibreOffice\\program\\scalc.exe");

// The Linux program for a program named as on Windows:
// - "scalc.exe" in any folder (kScalcWindows): localc; where the suite ships
//   none (libreoffice-calc-nogui), its soffice, which opens a spreadsheet
//   file given as argument in the same way;
// - "soffice.exe": soffice; "iconv.exe": iconv;
// - a program that is not found: its Linux name in /usr/bin (or in
//   MELVORN_PROGRAMS_DIR), a file that does not exist;
// - any other name: paths::toLocalPath.
QString ProgrammaLocale(const QString &Programma);

// The office suite's program folder: the folder of soffice.bin, found from
// soffice through its links. Empty when the suite is not found.
QString CartellaSoffice();

// The folder of soffice.bin for a program of the office suite, or a folder:
// links are followed ("/usr/bin/localc" -> "/usr/bin/soffice" ->
// "/usr/lib/libreoffice/program"). A program that does not exist gives its
// own folder, so that the caller's check names it.
QString CartellaSofficeBin(const QString &ProgrammaOCartella);

// Exit code of soffice.bin when it has just set up a new profile.
inline constexpr int kProfiloCreato = 81;

// Runs CartellaBin/soffice.bin with a profile of its own in a new temporary
// folder (removed afterwards), then the arguments; after kProfiloCreato it
// runs once more. The program reads numbers with the system's decimal
// separator (its locale is set to match).
processo::Esito EseguiSoffice(const QString &CartellaBin, const QStringList &Argomenti);

} // namespace melvorn::programmi
