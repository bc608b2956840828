// The shipped style document against the record: the `style` section holds exactly the record's
// keys, and every field reads the value the theme was designed with.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "style/style_reader.hpp"
#include "style/style_document.hpp"
#include "style_test_support.hpp"

namespace tessarine::compute::style {
namespace {

struct ExpectedColor {
  std::string_view name;
  // Red, green, blue, alpha, noise: alpha 1.0 and noise 0.0 where the document leaves them out.
  std::array<double, 5> values;
};

struct ExpectedNumber {
  std::string_view name;
  double value;
};

// The theme's colours, in record order.
constexpr ExpectedColor k_expected_colors[] = {
    {"translation_info_head", {0.2, 0.2, 0.2, 1.0, 0.0}},
    {"translation_info_bad", {0.1, 0.1, 0.1, 1.0, 0.0}},
    {"translation_info_help", {0.1, 0.1, 0.1, 1.0, 0.0}},
    {"translation_info_link", {0.12, 0.12, 0.15, 1.0, 0.0}},
    {"editor_key_hint_color", {0.1, 0.1, 0.1, 1.0, 0.0}},
    {"demo_message_color", {0.6, 0.6, 1.0, 1.0, 0.0}},
    {"facility_exclaim_color", {0.3, 0.7, 1.0, 1.0, 0.0}},
    {"cursor_color", {0.4, 0.4, 1.0, 1.0, 0.0}},
    {"branch_static_color", {0.35, 0.35, 0.35, 1.0, 0.0}},
    {"branch_background", {0.027, 0.027, 0.027, 1.0, 0.0}},
    {"branch_open_background", {0.038, 0.038, 0.038, 1.0, 0.0}},
    {"branch_replace_warn", {0.8, 0.2, 0.027, 1.0, 0.0}},
    {"branch_delete_branch", {0.5, 0.05, 0.05, 1.0, 0.0}},
    {"unreleased_message_color", {0.8, 0.8, 0.95, 1.0, 0.0}},
    {"completion_background", {0.013, 0.013, 0.017, 1.0, 0.0}},
    {"completion_text", {0.18, 0.18, 0.18, 1.0, 0.0}},
    {"completion_use_tab", {0.013, 0.013, 0.017, 1.0, 0.0}},
    {"completion_shadow", {0.0, 0.0, 0.0, 0.15, 0.0}},
    {"cutaway_color", {1.0, 1.0, 1.0, 1.0, 0.0}},
    {"title_background", {0.005, 0.005, 0.005, 1.0, 0.0}},
    {"title_confirm_color", {0.5, 0.05, 0.05, 1.0, 0.0}},
    {"code_block_border_color", {0.07, 0.07, 0.07, 1.0, 0.0}},
    {"code_block_background", {0.02, 0.02, 0.02, 1.0, 0.0}},
    {"company_vault_ack_line_color", {1.0, 1.0, 1.0, 0.2, 0.0}},
    {"company_vault_ack_hover_line_color", {1.0, 1.0, 1.0, 0.5, 0.0}},
    {"company_vault_ack_text_color", {0.8, 0.8, 0.8, 1.0, 0.0}},
    {"company_vault_ack_hover_text_color", {1.0, 1.0, 1.0, 1.0, 0.0}},
    {"company_vault_color", {1.0, 1.0, 1.0, 1.0, 0.0}},
    {"company_vault_text_shadow", {0.0, 0.0, 0.0, 0.9, 0.0}},
    {"company_ack_line_color", {0.02, 0.02, 0.02, 0.2, 0.0}},
    {"company_ack_text_color", {0.04, 0.04, 0.04, 1.0, 0.0}},
    {"company_ack_hover_line_color", {0.02, 0.02, 0.02, 0.5, 0.0}},
    {"company_ack_hover_text_color", {0.015, 0.015, 0.015, 1.0, 0.0}},
    {"company_color", {0.005, 0.005, 0.005, 1.0, 0.0}},
    {"company_background_tint", {0.9, 0.9, 1.0, 0.25, 0.0}},
    {"level_exit_line_spread_scaffold", {0.025, 0.1, 0.2, 0.7, 0.0}},
    {"stack_location_line_spread_background", {0.015, 0.015, 0.015, 0.8, 0.0}},
    {"coded_characters_color", {0.2, 0.2, 0.2, 0.6, 0.0}},
    {"snow_color", {0.715, 0.715, 1.0, 1.0, 0.0}},
    {"tooltip_text", {0.6, 0.6, 0.6, 1.0, 0.0}},
    {"tooltip_background", {0.01, 0.01, 0.01, 1.0, 0.0}},
    {"overlay_color", {1.0, 1.0, 1.0, 1.0, 0.0}},
    {"overlay_shadow", {0.0, 0.0, 0.0, 0.8, 0.0}},
    {"overlay_code_color", {0.67, 0.32, 0.82, 1.0, 0.0}},
    {"overlay_done_color", {0.3, 0.3, 0.3, 1.0, 0.0}},
    {"message_horizontal_line", {0.2, 0.2, 0.2, 1.0, 0.0}},
    {"unlock_background", {0.03, 0.03, 0.03, 1.0, 0.0025}},
    {"unlock_function_background", {0.03, 0.03, 0.042, 1.0, 0.0025}},
    {"unlock_primer_background", {0.03, 0.03, 0.042, 1.0, 0.0025}},
    {"unlock_border", {0.0215, 0.0215, 0.0215, 1.0, 0.0}},
    {"unlock_mask", {0.02, 0.02, 0.02, 0.65, 0.002}},
    {"unlock_head_color", {0.5, 0.5, 0.5, 1.0, 0.0}},
    {"unlock_scanning_color", {0.8, 0.8, 0.8, 1.0, 0.0}},
    {"unlock_message_quote_color", {0.6, 0.6, 0.6, 1.0, 0.0}},
    {"fx_use", {0.0, 0.0, 1.0, 0.1, 0.0}},
    {"fx_scan", {0.0, 1.0, 0.0, 0.05, 0.0}},
    {"fx_scan_2", {0.0, 1.0, 0.0, 0.6, 0.0}},
    {"fx_detect_adjacent", {0.0, 0.8, 1.0, 0.05, 0.0}},
    {"fx_detect_adjacent_2", {0.0, 0.8, 1.0, 0.6, 0.0}},
    {"fx_location", {0.965, 0.0, 1.0, 0.2, 0.0}},
    {"api_summary_background", {0.015, 0.03, 0.05, 1.0, 0.0015}},
    {"api_summary_code_mix_color", {0.25, 0.25, 0.3, 0.8, 0.0}},
    {"api_summary_text_color", {0.25, 0.25, 0.3, 1.0, 0.0}},
    {"decoration_color", {0.4, 0.2, 0.3, 1.0, 0.0}},
    {"menu_background", {0.01, 0.01, 0.01, 0.95, 0.0025}},
    {"code_input_background", {0.02, 0.02, 0.02, 1.0, 0.0}},
    {"code_input_border", {0.2, 0.2, 0.2, 1.0, 0.0}},
    {"code_input_scroll", {0.075, 0.075, 0.075, 1.0, 0.0}},
    {"code_input_select", {0.04, 0.06, 0.08, 1.0, 0.0}},
    {"codeable_top_border", {0.08, 0.08, 0.08, 1.0, 0.0}},
    {"code_error_highlight_color", {0.4, 0.04, 0.04, 1.0, 0.0}},
    {"code_error_reason_background", {0.05, 0.015, 0.015, 1.0, 0.0}},
    {"code_error_reason_text_color", {0.4, 0.5, 0.5, 1.0, 0.0}},
    {"code_indent_marker", {0.0325, 0.0325, 0.0325, 1.0, 0.0}},
    {"scaffold_reference_scroll", {0.25, 0.25, 0.25, 1.0, 0.0}},
    {"reference_background", {0.015, 0.015, 0.015, 0.975, 0.0}},
    {"button_normal", {0.6, 0.6, 0.6, 1.0, 0.0}},
    {"button_scaffold_normal", {0.85, 0.85, 0.85, 1.0, 0.0}},
    {"button_disabled", {0.2, 0.2, 0.2, 1.0, 0.0}},
    {"button_fail", {0.7, 0.15, 0.15, 1.0, 0.0}},
    {"button_success", {0.25, 0.45, 0.25, 1.0, 0.0}},
    {"button_highlight", {1.0, 1.0, 0.5, 1.0, 0.0}},
    {"before_proceeding_background", {0.02, 0.02, 0.02, 0.95, 0.0}},
    {"stats_diff_better", {0.11, 0.6, 0.2, 1.0, 0.0}},
    {"stats_diff_worse", {0.4, 0.28, 0.28, 1.0, 0.0}},
    {"stats_best", {1.0, 0.7, 0.25, 1.0, 0.0}},
    {"live_stats_scaffold_color", {1.0, 1.0, 1.0, 1.0, 0.0}},
    {"live_stats_underground_color", {0.8, 0.8, 0.8, 1.0, 0.0}},
    {"stats_background", {0.02, 0.02, 0.02, 0.94, 0.002}},
    {"stats_title_color", {1.0, 1.0, 1.0, 1.0, 0.0}},
    {"stats_title_shadow", {0.0, 0.0, 0.0, 0.9, 0.0}},
    {"stats_body_color", {0.55, 0.55, 0.55, 1.0, 0.0}},
    {"graph_scoreboard_text", {0.65, 0.65, 0.65, 1.0, 0.0}},
    {"graph_scoreboard_highlight", {0.4, 0.75, 1.0, 1.0, 0.0}},
    {"graph_scoreboard_background", {0.0, 0.0, 0.0, 0.3, 0.0}},
    {"graph_time_bar_top", {0.35, 0.0, 0.35, 1.0, 0.002}},
    {"graph_time_bar_bottom", {0.05, 0.0, 0.2, 1.0, 0.002}},
    {"graph_time_bar_border", {0.38, 0.0, 0.38, 1.0, 0.0}},
    {"graph_time_line_glow", {0.8, 0.08, 0.8, 1.0, 0.0}},
    {"graph_solution_bar_top", {0.028, 0.18, 0.45, 1.0, 0.002}},
    {"graph_solution_bar_bottom", {0.0028, 0.018, 0.065, 1.0, 0.002}},
    {"graph_solution_bar_border", {0.042, 0.27, 0.675, 1.0, 0.0}},
    {"graph_solution_line_glow", {0.042, 0.27, 0.675, 1.0, 0.0}},
    {"graph_run_bar_top", {0.1, 0.35, 0.144, 1.0, 0.002}},
    {"graph_run_bar_bottom", {0.015, 0.0525, 0.0216, 1.0, 0.002}},
    {"graph_run_bar_border", {0.11, 0.385, 0.1584, 1.0, 0.0}},
    {"graph_run_line_glow", {0.22, 0.77, 0.3168, 1.0, 0.0}},
    {"graph_line", {1.0, 1.0, 1.0, 1.0, 0.0}},
    {"graph_background_top", {0.01, 0.01, 0.01, 0.9, 0.0}},
    {"graph_background_bottom", {0.0, 0.0, 0.025, 0.9, 0.0}},
    {"graph_title", {0.4, 0.75, 1.0, 1.0, 0.0}},
    {"graph_best", {0.8, 0.8, 0.8, 1.0, 0.0}},
    {"stopped_background", {0.02, 0.02, 0.02, 0.6, 0.0}},
    {"info_background", {0.015, 0.015, 0.015, 1.0, 0.0}},
    {"info_body_color", {0.6, 0.6, 0.6, 1.0, 0.0}},
    {"info_head_color", {0.9, 0.9, 0.9, 1.0, 0.0}},
    {"facility_sky_top", {0.15, 0.45, 0.65, 1.0, 0.005}},
    {"facility_sky_bottom", {0.1, 0.4, 0.6, 1.0, 0.005}},
    {"facility_ground_top", {0.18, 0.18, 0.18, 1.0, 0.005}},
    {"facility_ground_bottom", {0.03, 0.03, 0.03, 1.0, 0.0}},
    {"facility_label_color", {0.04, 0.03, 0.02, 0.4, 0.0}},
    {"scaffold_label_color", {0.09, 0.09, 0.18, 0.55, 0.0}},
    {"facility_title_color", {0.0, 0.0, 0.0, 0.7, 0.0}},
    {"facility_optional_level", {0.4, 0.4, 0.9, 1.0, 0.0}},
    {"temp_color", {1.0, 0.7, 0.25, 1.0, 0.0}},
    {"temp_color2", {0.11, 0.6, 0.2, 1.0, 0.0}},
};

// The theme's numbers, in record order (counts and offsets written whole are numbers too).
constexpr ExpectedNumber k_expected_numbers[] = {
    {"translation_info_scale", 0.375},
    {"editor_key_hint_size", 0.025},
    {"editor_key_hint_hgap", 1.0},
    {"company_inbox_gap", 0.05},
    {"demo_message_height", 0.5},
    {"splash_s", 5.0},
    {"splash_fade_s", 0.5},
    {"facility_teleporter_mid_alpha", 0.75},
    {"facility_teleporter_phase_speed", 1.0},
    {"facility_node_scale", 0.25},
    {"facility_title_size", 0.04},
    {"facility_title_alt_size", 0.035},
    {"facility_title_shadow_gap", 0.05},
    {"facility_exclaim_size", 0.028},
    {"facility_fog_fade", 4.0},
    {"facility_fog_noise", 0.002},
    {"facility_fag_pad", 0.0},
    {"credits_text_fade_s", 0.5},
    {"credits_scale", 0.037},
    {"credits_colon_scale", 0.04},
    {"credits_maker_scale", 0.055},
    {"credits_fade_out_s", 1.0},
    {"credits_background_s", 1.0},
    {"credits_text_start_s", 1.5},
    {"credits_main_start_s", 8.25},
    {"probe_height", 260.0},
    {"probe_scale", 0.8},
    {"probe_bob_y_size", 15.0},
    {"probe_bob_y_freq", 2.0},
    {"probe_bob_x_size", 2.0},
    {"probe_bob_x_freq", 3.0},
    {"deep_unknown_alpha", 0.92},
    {"teleporter_mid_alpha", 0.85},
    {"teleporter_phase_speed", 1.5},
    {"cjk_scale", 0.8},
    {"launch_sw_nudge_x", 125.0},
    {"launch_sw_nudge_y", -91.0},
    {"launch_charge_se_nudge_y", 13.0},
    {"launch_n_nudge_y", -27.0},
    {"launch_animation_units", 400.0},
    {"launch_max_scale", 1.4},
    {"branch_cursor_thickness", 0.08},
    {"branch_label_font", 0.015},
    {"branch_label_hpad", -0.2},
    {"branch_label_star", 0.01},
    {"unreleased_message_font_size", 1.2},
    {"unreleased_message_pad_y", 0.5},
    {"use_point_down_nudge_y", -5.0},
    {"use_point_up_nudge_y", 0.0},
    {"scan_n_nudge_y", -3.0},
    {"scan_ne_nudge_y", -6.0},
    {"scan_se_nudge_y", -4.0},
    {"scan_s_nudge_y", -6.0},
    {"scan_sw_nudge_y", -4.0},
    {"scan_nw_nudge_y", -6.0},
    {"completion_shadow_gap", 0.1},
    {"completion_highlight_factor", 4.0},
    {"click_distance", 0.03},
    {"cutaway_before_text_duration_s", 0.1},
    {"cutaway_text_duration_s", 0.45},
    {"cutaway_text_transition_s", 0.35},
    {"cutaway_text_size", 0.075},
    {"cutaway_background_fade_s", 0.2},
    {"cutaway_between_text_pause_s", 0.09},
    {"title_logo_h", 0.1},
    {"title_logo_vpad", 0.155},
    {"title_continue_font_size", 0.045},
    {"title_profile_font_size", 0.04},
    {"title_profile_underline", 0.001},
    {"title_fade_out_s", 0.5},
    {"title_delete_size", 0.022},
    {"facility_snow_mask_offset", -0.06},
    {"facility_map_snow_offset", -0.204},
    {"facility_map_scale", 0.074627},
    {"facility_map_ground_offset", -0.33},
    {"facility_map_cover_ground_offset", -0.9125},
    {"robo_left_highlight_nudge_x", -0.345},
    {"robo_left_highlight_nudge_y", -0.01},
    {"robo_left_highlight_size_factor", 0.2},
    {"robo_forward_highlight_nudge_x", -0.11},
    {"robo_forward_highlight_nudge_y", -0.05},
    {"robo_forward_highlight_size_factor", 0.37},
    {"demo_highlight_shadow_gap", 0.002},
    {"demo_tile_thickness", 0.08},
    {"robo_forward_location_highlight_nudge_x", -0.32},
    {"robo_forward_location_highlight_nudge_y", -0.112},
    {"robo_forward_location_highlight_size_factor", 0.625},
    {"decal_damage_scaffold", 0.1},
    {"decal_crack_scaffold", 0.1},
    {"decal_env_scaffold", 0.22},
    {"decal_damage_shallow", 0.1},
    {"decal_crack_shallow", 0.1},
    {"decal_env_shallow", 0.22},
    {"decal_damage_underground", 0.05},
    {"decal_crack_underground", 0.07},
    {"decal_env_underground", 0.35},
    {"decal_crack_deep", 0.15},
    {"decal_env_deep", 0.24},
    {"code_block_pad_x", 0.3},
    {"code_block_pad_y", 1.5},
    {"code_block_border", 0.15},
    {"robo_fps", 36.0},
    {"robo_walk_n_nudge_x", 0.0},
    {"robo_walk_n_nudge_y", -10.0},
    {"robo_walk_ne_nudge_x", 0.0},
    {"robo_walk_ne_nudge_y", 10.0},
    {"robo_walk_nw_nudge_x", 0.0},
    {"robo_walk_nw_nudge_y", 10.0},
    {"robo_walk_s_nudge_x", 0.0},
    {"robo_walk_s_nudge_y", 0.0},
    {"robo_walk_se_nudge_x", 0.0},
    {"robo_walk_se_nudge_y", 10.0},
    {"robo_walk_sw_nudge_x", 0.0},
    {"robo_walk_sw_nudge_y", 10.0},
    {"robo_shadow_n_nudge_x", 0.0},
    {"robo_shadow_n_nudge_y", -49.0},
    {"robo_shadow_ne_nudge_x", 0.0},
    {"robo_shadow_ne_nudge_y", -34.0},
    {"robo_shadow_nw_nudge_x", 0.0},
    {"robo_shadow_nw_nudge_y", -34.0},
    {"robo_shadow_s_nudge_x", 0.0},
    {"robo_shadow_s_nudge_y", -34.0},
    {"robo_shadow_se_nudge_x", -5.0},
    {"robo_shadow_se_nudge_y", -39.0},
    {"robo_shadow_sw_nudge_x", 7.0},
    {"robo_shadow_sw_nudge_y", -34.0},
    {"company_vault_gap_factor", 0.08},
    {"company_fade_out", 0.666},
    {"company_message_width", 0.4},
    {"company_message_width_narrow", 0.6},
    {"company_message_narrow_aspect", 1.35},
    {"company_ack_scale", 0.038},
    {"company_ack_icon_scale", 0.025},
    {"company_ui_scale", 0.045},
    {"company_ui_alt_scale", 0.039},
    {"company_title_scale", 0.0325},
    {"company_title_alt_scale", 0.0295},
    {"company_body_scale", 0.021},
    {"company_body_alt_scale", 0.0195},
    {"company_icon_scale", 0.036},
    {"company_icon_rotation_speed", 4.0},
    {"company_icon_padding", 0.015},
    {"company_background_blur", 0.6},
    {"company_character_reveal", 160.0},
    {"company_v_nudge", 0.1},
    {"company_paragraph_fade_s", 0.5},
    {"stack_location_line_spread_y_nudge", -0.05},
    {"level_exit_line_spread_y_nudge", 0.2},
    {"general_character_reveal", 40.0},
    {"unlock_character_reveal", 125.0},
    {"reveal_acceleration_factor", 0.3},
    {"snow_facility_speed_factor", 100.0},
    {"snow_facility_adjust_factor", -0.5},
    {"snow_facility_size", 0.1},
    {"snow_facility_spacing", 0.09},
    {"snow_facility_layers", 3.0},
    {"snow_facility_smoothness", 1.0},
    {"snow_facility_blur_samples", 0.0},
    {"snow_facility_alpha", 0.6},
    {"snow_base_speed", 0.0015},
    {"snow_back_adjust_factor", 0.15},
    {"snow_back_size", 0.22},
    {"snow_back_spacing", 0.11},
    {"snow_back_speed_factor", 80.0},
    {"snow_speed_min", 1.0},
    {"snow_speed_max", 600.0},
    {"snow_back_layers", 3.0},
    {"snow_front_adjust_factor", 1.9},
    {"snow_front_size", 0.7},
    {"snow_front_spacing", 0.35},
    {"snow_front_layers", 3.0},
    {"snow_back_smoothness", 0.9},
    {"snow_front_smoothness", 0.8},
    {"snow_front_speed_factor", 120.0},
    {"snow_front_alpha", 0.5},
    {"snow_sideways", -1.7},
    {"snow_front_blur_samples", 8.0},
    {"snow_back_blur_samples", 8.0},
    {"snow_front_ease_alpha_start", 300.0},
    {"snow_front_ease_alpha_to", 0.15},
    {"tooltip_distance", 0.0175},
    {"tooltip_scale", 0.019},
    {"tooltip_padding", 0.3},
    {"overlay_scale", 0.05},
    {"overlay_alt_scale", 0.04},
    {"overlay_fa_scale", 0.026},
    {"overlay_shadow_gap", 0.035},
    {"overlay_alternate_shadow_gap", 0.0275},
    {"min_messages_show_message_archive", 2.0},
    {"level_background_view_h_min", 0.7},
    {"level_background_view_h_max", 0.8},
    {"unlock_border_thickness", 0.0015},
    {"unlock_pad", 0.01},
    {"unlock_head_size", 0.03},
    {"unlock_scanning_size", 0.06},
    {"unlock_scanning_duration", 1.75},
    {"live_stats_size", 0.017},
    {"live_stats_pad", 0.4},
    {"live_stats_shadow_gap", 0.06},
    {"stack_location_font_x_scale", 6.0},
    {"stack_location_font_y_scale", 7.0},
    {"stack_location_max_chars", 18.0},
    {"top_button_h_pad", 0.175},
    {"menu_icon_size", 0.65},
    {"menu_background_blur", 1.0},
    {"menu_label_pad", 0.1},
    {"menu_slider_height", 0.05},
    {"menu_slider_icon", 0.45},
    {"above_next_level_button_text_size", 0.025},
    {"before_proceeding_hpad", 0.005},
    {"before_proceeding_vpad", 0.002},
    {"stats_diff_size", 0.025},
    {"stats_title_size", 0.045},
    {"stats_title_alt_size", 0.039},
    {"stats_body_size", 0.03},
    {"stats_details_size", 0.0225},
    {"stats_vgap", 0.5},
    {"stats_hgap", 0.25},
    {"stats_top_gap", 0.04},
    {"stats_title_load_fade_in_delay", 0.333},
    {"stats_title_load_fade_in", 1.0},
    {"stats_title_load_fade_out_delay", 3.0},
    {"stats_title_load_fade_out", 0.666},
    {"graph_scoreboard_pad", 0.012},
    {"graph_scoreboard_scale", 0.013},
    {"graph_outlier_toggle_size", 0.0104},
    {"graph_outlier_distance", 2.5},
    {"graph_label_size", 0.0095},
    {"graph_label_vpad", 0.0025},
    {"graph_title_size", 0.013},
    {"graph_aspect_max", 4.0},
    {"graph_aspect_min", 1.4},
    {"graph_min_step_proportion", 0.033},
    {"graph_line_thickness", 0.0076},
    {"graph_bar_border_thickness", 0.0011},
    {"graph_text_pad", 0.007},
    {"graph_title_bar_gap", 2.0},
    {"graph_title_text_gap", 4.0},
    {"graph_title_hpad_factor", 1.5},
    {"graph_latest_line_sections", 9.0},
    {"graph_latest_line_section_fill", 0.75},
    {"graph_best_text_size", 0.013},
    {"graph_line_popout", 0.03},
    {"graph_average_max_left", 0.6},
    {"graph_max_height_body_factor", 7.0},
    {"code_error_highlight_thickness", 0.002},
    {"code_error_reason_padding", 0.4},
    {"code_error_reason_top_margin", 0.2},
    {"button_hover_factor", 1.8},
    {"info_width", 0.45},
    {"info_width_for_narrow", 0.65},
    {"info_head_size", 0.045},
    {"info_body_size", 0.021},
    {"info_code_size", 0.018},
    {"info_head_body_gap", 0.025},
    {"exit_level_text_size", 0.022},
    {"temp_f", 1.0},
    {"temp_f2", 1.0},
};

// The highlight colours, in order.
constexpr std::array<std::array<double, 4>, 5> k_expected_highlights = {{
    {1.0, 0.30980392156862744, 0.7235294117647058, 0.8},
    {0.9098039215686274, 0.7803921568627451, 0.00392156862745098, 0.8},
    {1.0, 0.2580392156862745, 0.027450980392156862, 0.8},
    {0.080058823529411764, 0.880392156862745, 0.9998039215686274, 0.8},
    {0.0, 1.0, 0.14901960784313725, 0.8},
}};

StyleColor as_color(const std::array<double, 5>& values) {
  return StyleColor{static_cast<float>(values[0]), static_cast<float>(values[1]),
                    static_cast<float>(values[2]), static_cast<float>(values[3]),
                    static_cast<float>(values[4])};
}

const Style& shipped_style() {
  static const Style style = [] {
    Style built;
    read_style(built, style_document());
    return built;
  }();
  return style;
}

TEST(StyleValues, StyleSectionKeysAreTheRecordFields) {
  const auto* section = style_document()["style"].mapping();
  ASSERT_NE(section, nullptr);
  std::set<std::string> keys;
  for (const auto& key : section->keys) {
    ASSERT_TRUE(key.text().has_value());
    EXPECT_TRUE(keys.emplace(*key.text()).second) << "key given twice: " << *key.text();
  }
  const std::set<std::string> fields(k_style_field_names.begin(), k_style_field_names.end());
  EXPECT_EQ(fields.size(), k_style_field_names.size()) << "a field name appears twice";
  EXPECT_EQ(keys, fields);
  EXPECT_EQ(k_style_field_count, 387U);
}

TEST(StyleValues, RecordHoldsTheKindsInRecordOrder) {
  std::size_t colors = 0;
  std::size_t numbers = 0;
  std::vector<std::string_view> color_names;
  std::vector<std::string_view> number_names;
  std::vector<std::string_view> others;
  shipped_style().for_each_field([&](std::string_view name, const auto& field) {
    using Field = std::decay_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, StyleColor>) {
      ++colors;
      color_names.push_back(name);
    } else if constexpr (std::is_same_v<Field, float>) {
      ++numbers;
      number_names.push_back(name);
    } else {
      others.push_back(name);
    }
  });
  EXPECT_EQ(colors, 126U);
  EXPECT_EQ(numbers, 258U);
  EXPECT_EQ(others, (std::vector<std::string_view>{"temp_bool", "temp_str", "highlight_colors"}));
  ASSERT_EQ(color_names.size(), std::size(k_expected_colors));
  ASSERT_EQ(number_names.size(), std::size(k_expected_numbers));
  for (std::size_t i = 0; i < color_names.size(); ++i) {
    EXPECT_EQ(color_names[i], k_expected_colors[i].name) << "colour " << i;
  }
  for (std::size_t i = 0; i < number_names.size(); ++i) {
    EXPECT_EQ(number_names[i], k_expected_numbers[i].name) << "number " << i;
  }
  // The last seven fields close the record in this order.
  const std::array<std::string_view, 7> tail = {"temp_color",      "temp_color2", "temp_f",
                                                "temp_f2",         "temp_bool",   "temp_str",
                                                "highlight_colors"};
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), k_style_field_names.end() - 7));
}

TEST(StyleValues, EveryFieldReadsItsDocumentValue) {
  std::size_t checked = 0;
  shipped_style().for_each_field([&](std::string_view name, const auto& field) {
    using Field = std::decay_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, StyleColor>) {
      const auto* expected =
          std::find_if(std::begin(k_expected_colors), std::end(k_expected_colors),
                       [&](const auto& entry) { return entry.name == name; });
      ASSERT_NE(expected, std::end(k_expected_colors)) << name;
      EXPECT_EQ(field, as_color(expected->values)) << name;
      ++checked;
    } else if constexpr (std::is_same_v<Field, float>) {
      const auto* expected =
          std::find_if(std::begin(k_expected_numbers), std::end(k_expected_numbers),
                       [&](const auto& entry) { return entry.name == name; });
      ASSERT_NE(expected, std::end(k_expected_numbers)) << name;
      EXPECT_EQ(field, static_cast<float>(expected->value)) << name;
      ++checked;
    }
  });
  EXPECT_EQ(checked, 384U);

  const Style& style = shipped_style();
  EXPECT_TRUE(style.temp_bool);
  EXPECT_EQ(*style.temp_str, "Blah");
  ASSERT_EQ(style.highlight_colors->size(), k_expected_highlights.size());
  for (std::size_t i = 0; i < k_expected_highlights.size(); ++i) {
    const auto& values = k_expected_highlights[i];
    EXPECT_EQ((*style.highlight_colors)[i],
              as_color({values[0], values[1], values[2], values[3], 0.0}))
        << "highlight " << i;
  }
}

TEST(StyleValues, DocumentWritesTheDesignedNumberForms) {
  const YamlValue& section = style_document()["style"];
  // Whole numbers stay whole in the document; the record does not care, colours would.
  EXPECT_EQ(section["robo_fps"].kind(), YamlValue::Kind::Unsigned);
  EXPECT_EQ(section["robo_shadow_n_nudge_y"].kind(), YamlValue::Kind::Signed);
  EXPECT_EQ(section["demo_highlight_shadow_gap"].kind(), YamlValue::Kind::Float);
  EXPECT_EQ(shipped_style().robo_fps, 36.0F);
  EXPECT_EQ(shipped_style().robo_shadow_n_nudge_y, -49.0F);
  EXPECT_EQ(shipped_style().demo_highlight_shadow_gap, 0.002F);

  std::size_t whole = 0;
  std::size_t noisy = 0;
  for (const auto& value : section.mapping()->values) {
    if (value.kind() == YamlValue::Kind::Unsigned || value.kind() == YamlValue::Kind::Signed)
      ++whole;
    if (auto color = parse_color(value); color && value.elements().size() == 5) ++noisy;
  }
  EXPECT_EQ(whole, 28U);
  EXPECT_EQ(noisy, 17U);
}

}  // namespace
}  // namespace tessarine::compute::style
