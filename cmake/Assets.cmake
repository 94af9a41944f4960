# Resources of the core library:
#  - fonts copied from Debian's packages (cmake/Fonts.cmake),
#  - hand-made assets under assets/ (animations, texts),
#  - art drawn at build time by tools/asset_gen (party logos, app logo, slip banner, card art).

qt_add_resources(velmora_core "velmora_fonts"
  PREFIX "/fonts"
  BASE ${VELMORA_FONT_DIR}
  FILES ${VELMORA_FONT_DIR}/NotoSansBengali-Regular.ttf
        ${VELMORA_FONT_DIR}/NotoSansBengali-Bold.ttf
        ${VELMORA_FONT_DIR}/MaterialIcons-Regular.ttf)

file(GLOB_RECURSE VELMORA_STATIC_ASSETS CONFIGURE_DEPENDS
     RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/assets/*)
list(FILTER VELMORA_STATIC_ASSETS EXCLUDE REGEX "README")
if(VELMORA_STATIC_ASSETS)
  qt_add_resources(velmora_core "velmora_static_assets"
    PREFIX "/"
    BASE ${CMAKE_SOURCE_DIR}
    FILES ${VELMORA_STATIC_ASSETS})
endif()

add_subdirectory(${CMAKE_SOURCE_DIR}/tools/asset_gen ${CMAKE_BINARY_DIR}/tools/asset_gen)

set(VELMORA_GEN_ASSET_DIR ${CMAKE_BINARY_DIR}/generated_assets)
set(VELMORA_GEN_ASSET_CPP ${CMAKE_BINARY_DIR}/generated/qrc_generated_assets.cpp)
add_custom_command(
  OUTPUT ${VELMORA_GEN_ASSET_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_GEN_ASSET_DIR} ${CMAKE_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:velmora_asset_gen> ${VELMORA_GEN_ASSET_DIR} ${VELMORA_FONT_DIR}
  COMMAND Qt6::rcc --name generated_assets -o ${VELMORA_GEN_ASSET_CPP}
          ${VELMORA_GEN_ASSET_DIR}/generated_assets.qrc
  DEPENDS velmora_asset_gen
  COMMENT "Drawing the built-in art")
target_sources(velmora_core PRIVATE ${VELMORA_GEN_ASSET_CPP})
set_source_files_properties(${VELMORA_GEN_ASSET_CPP} PROPERTIES SKIP_AUTOMOC ON GENERATED ON)
