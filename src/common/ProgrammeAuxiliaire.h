#pragma once

#include <QString>

// The helper programs that run apart from the program (the workbook reader, the scanner's): each is
// installed beside the executable that starts it (the program's, a test's or a benchmark's).
namespace ProgrammeAuxiliaire {

// The helper program `nom` beside the running executable.
QString chemin(const QString& nom);

// The wall-clock bound, in milliseconds, on waiting for a helper: the tests' hook `variable` when it is
// set to a positive number, else `defaut`.
int delai(const char* variable, int defaut);

} // namespace ProgrammeAuxiliaire
