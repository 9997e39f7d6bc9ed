# The layers of the program and the arrows between them, in one place: what each layer's sources
# may include besides its own headers. An arrow also lets in whatever the layer it points to may
# include. src/CMakeLists.txt links the core's layers along these arrows, and the layer check
# (cmake/CheckLayerIncludes.cmake, run by CTest) holds every #include "layer/..." line of src/
# to them, so an include against the order fails the tests even where the build would let it
# through (every layer is compiled with the same include root).
set(vd_core_layers text io log warrior battle settings import tournament app graph)
set(vd_text_uses)
set(vd_io_uses)
set(vd_log_uses)
set(vd_warrior_uses log io)
set(vd_battle_uses warrior)
# The settings file keeps the battle messages' styles, whose defaults are the message kinds'.
set(vd_settings_uses io text battle)
set(vd_import_uses log text)
set(vd_tournament_uses battle)
# The session exports battles with the message kinds' styles kept in the settings layer.
set(vd_app_uses battle import tournament settings)
set(vd_graph_uses log)
# Outside the core: graph rendering, the command line, its MPI run and the windows.
set(vd_graphviz_uses)
set(vd_cli_uses app graph graphviz)
set(vd_mpi_uses app)
set(vd_ui_uses app graph graphviz settings)
set(vd_layers ${vd_core_layers} graphviz cli mpi ui)
