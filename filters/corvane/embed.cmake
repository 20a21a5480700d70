# Writes the bytes of INPUT as a C++ array into OUTPUT (the denoiser's embedded device code).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
       bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from the device code built by nvcc; do not edit.\n"
     "#include <cstddef>\n"
     "namespace corvane {\n"
     "alignas(8) extern const unsigned char kDeviceCode[] = {\n${bytes}\n};\n"
     "extern const std::size_t kDeviceCodeSize = ${size};\n"
     "} // namespace corvane\n")
