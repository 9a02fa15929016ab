// Names of archive entries and of package parts: normalisation, lookup
// comparison and the path arithmetic of relationship targets. Names are
// UTF-8; only ASCII letters are compared without case.
#ifndef NUMIRA_FORMATS_ZIP_ZIP_PATH_H_
#define NUMIRA_FORMATS_ZIP_ZIP_PATH_H_

#include <string>
#include <string_view>

namespace numira {

// The stored form of an entry name: every "\" becomes "/", then one leading
// "/" goes.
std::string NormalizeZIPName(std::string_view name);

// Collapses "/../" segments: each one is removed with the segment before it
// (xl/worksheets/../media/a.png becomes xl/media/a.png). A "/../" at the very
// start has nothing before it and stays, as does a leading "../".
std::string RemoveParentSegments(std::string_view name);

// The form a requested name is looked up by: "\" becomes "/", "/../"
// segments are collapsed, one leading "/" goes.
std::string ZIPLookupName(std::string_view name);

// Equal length and equal bytes, ASCII letters compared without case.
bool SameZIPName(std::string_view a, std::string_view b);

// The folder of a part: its name up to and including the last "/" (empty
// for a part at the package root).
std::string_view PartFolder(std::string_view part_name);

// A relationship target resolved against the folder of its source part: a
// target starting with "/" is taken from the package root (without the
// "/"); any other is appended to the folder as it is.
std::string JoinPartTarget(std::string_view folder, std::string_view target);

// The target to write in the relationships of from_part so that it points to
// to_part ("/xl/workbook.xml", "/xl/worksheets/sheet1.xml" gives
// "worksheets/sheet1.xml"). Both are part names from the package root, with
// or without a leading "/"; an empty from_part is the package itself.
// Folders are compared without ASCII case.
std::string RelativePartPath(std::string_view from_part,
                             std::string_view to_part);

}  // namespace numira

#endif  // NUMIRA_FORMATS_ZIP_ZIP_PATH_H_
