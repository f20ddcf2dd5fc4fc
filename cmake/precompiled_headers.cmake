# Precompiled headers: the standard library, Qt and GoogleTest headers that nearly every file of
# a target includes are parsed once per target instead of once per file. With ccache, the
# launcher's sloppiness settings let files built with them be cached too.
#
#   vek_precompile(target [CORE] [WIDGETS] [GTEST])
#
# VEKADOR_PCH=OFF builds without them.
option(VEKADOR_PCH "Precompile the headers most files include" ON)

set(VEK_PCH_STD <algorithm> <cstdint> <functional> <map> <memory> <optional> <string>
                <unordered_map> <utility> <vector>)
set(VEK_PCH_CORE <QObject> <QString> <QStringList> <QDateTime>)
set(VEK_PCH_WIDGETS <QApplication> <QWidget> <QDialog> <QLabel> <QPushButton> <QTreeWidget>)
set(VEK_PCH_GTEST <gtest/gtest.h>)

function(vek_precompile target)
  if(NOT VEKADOR_PCH)
    return()
  endif()
  cmake_parse_arguments(P "CORE;WIDGETS;GTEST" "" "" ${ARGN})
  set(headers ${VEK_PCH_STD})
  if(P_CORE OR P_WIDGETS)
    list(APPEND headers ${VEK_PCH_CORE})
  endif()
  if(P_WIDGETS)
    list(APPEND headers ${VEK_PCH_WIDGETS})
  endif()
  if(P_GTEST)
    list(APPEND headers ${VEK_PCH_GTEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
