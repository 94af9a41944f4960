# The Bangla UI font and the Material Icons font come from Debian's packages and
# are embedded at build time (never committed).
find_file(NOTO_BENGALI_REGULAR NotoSansBengali-Regular.ttf
          PATHS /usr/share/fonts/truetype/noto /usr/share/fonts/truetype/noto-core NO_DEFAULT_PATH)
find_file(NOTO_BENGALI_BOLD NotoSansBengali-Bold.ttf
          PATHS /usr/share/fonts/truetype/noto /usr/share/fonts/truetype/noto-core NO_DEFAULT_PATH)
find_file(MATERIAL_ICONS_FONT MaterialIcons-Regular.ttf
          PATHS /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH)
foreach(f NOTO_BENGALI_REGULAR NOTO_BENGALI_BOLD MATERIAL_ICONS_FONT)
  if(NOT ${f})
    message(FATAL_ERROR "${f} not found: run scripts/setup (fonts-noto-core, fonts-material-design-icons-iconfont)")
  endif()
endforeach()

set(VELMORA_FONT_DIR ${CMAKE_BINARY_DIR}/fonts)
file(MAKE_DIRECTORY ${VELMORA_FONT_DIR})
configure_file(${NOTO_BENGALI_REGULAR} ${VELMORA_FONT_DIR}/NotoSansBengali-Regular.ttf COPYONLY)
configure_file(${NOTO_BENGALI_BOLD} ${VELMORA_FONT_DIR}/NotoSansBengali-Bold.ttf COPYONLY)
configure_file(${MATERIAL_ICONS_FONT} ${VELMORA_FONT_DIR}/MaterialIcons-Regular.ttf COPYONLY)
