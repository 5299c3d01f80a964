// Commands on image files: load a file as the window's Open command would for
// a device, and report or save the image. What the readers accept quietly
// is named as warnings on standard error (image/image_warnings.h); --strict
// refuses the file for them. A file that cannot be read, is refused or
// cannot be written exits with kExitUsage, as for the chip commands.
// Called through the command table.
#pragma once

#include "cli/cli.h"

namespace inscribo::cli {

// "checksum --device NAME FILE": prints "checksum 0x%4.4X" and "imageEnd 0x%X".
int RunChecksum(const Invocation& call);
// "resave --device NAME IN OUT": writes OUT as Save writes the whole device
// range (OUT is used exactly as named).
int RunResave(const Invocation& call);
// "dump [--device NAME] [--rows N] FILE": the image's rows as the window's
// hex view shows them, one a line; the device defaults to the settings
// file's, as the window's does.
int RunDump(const Invocation& call);

}  // namespace inscribo::cli
