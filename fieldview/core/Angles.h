// Angle helpers of the placement editor.
#pragma once

// Wraps an angle in degrees into -180..180 the way the editor does (while above 180 subtract
// 360, then while below -180 add 360). Far-out values are first reduced by whole turns, so the
// wrap takes a bounded number of steps; a NaN or infinite angle gives 0.
float WrapDegrees(float degrees);
