# Writes OUTPUT, a C++ source defining kViewerCode with the bytes of INPUT.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}.\n#include \"output/output.h\"\n\nconst unsigned char kViewerCode[] = {\n    ${bytes}\n};\nconst size_t kViewerCodeBytes = sizeof kViewerCode;\n")
