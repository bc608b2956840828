// Which painter makes which picture. Build host.
#include "painters.hpp"

#include "art.hpp"

namespace tessarine::pictures {

// Looks up the painting function for a picture id and hands it back without calling it. The answer
// is an Art with two std::function members, and the one that is filled tells the caller how to go
// on: flat is called with the catalog entry and returns the image, cell is called with a canvas
// and a cell. Nothing is cached or shared and a new Art is built on each call, so threads may call
// this at the same time. An id that no case names comes back with both members empty.
Art art_for(PictureId id) {
  switch (id) {
    // The braces fill Art by position, flat first and cell second, so the order of the members in
    // Art matters to these lines. The empty pair makes a std::function that converts to false,
    // which lets a caller tell the two kinds apart by testing a member.
    case PictureId::Splash:
      return {art::splash, {}};
    case PictureId::SnowFlake:
      return {art::snow_flake, {}};
    case PictureId::BackdropScaffold:
      return {art::backdrop_scaffold, {}};
    case PictureId::BackdropShallow:
      return {art::backdrop_shallow, {}};
    case PictureId::BackdropUnderground:
      return {art::backdrop_underground, {}};
    case PictureId::BackdropDeep:
      return {art::backdrop_deep, {}};
    case PictureId::FacilityMap:
      return {art::facility_map, {}};
    case PictureId::FacilityCover:
      return {art::facility_cover, {}};
    case PictureId::FacilityStripLeft:
      return {art::facility_strip_left, {}};
    case PictureId::FacilityStripRight:
      return {art::facility_strip_right, {}};
    case PictureId::FacilityNode:
      return {art::facility_node, {}};
    case PictureId::FacilityNodeLocked:
      return {art::facility_node_locked, {}};
    case PictureId::FacilityNodeMarker:
      return {art::facility_node_marker, {}};
    case PictureId::FacilityNodeOptional:
      return {art::facility_node_optional, {}};
    case PictureId::FacilityNodeHighlight:
      return {art::facility_node_highlight, {}};
    case PictureId::FacilitySnowMask:
      return {art::facility_snow_mask, {}};
    // Here the painter moves to the second place. The members have different signatures, one
    // argument and an Image result against two arguments and no result, so a plain function of one
    // kind does not compile in the other's place.
    case PictureId::TileSheet:
      return {{}, art::tile_sheet};
    case PictureId::DeepTileSheet:
      return {{}, art::deep_tile_sheet};
    case PictureId::TeleporterSheet:
      return {{}, art::teleporter_sheet};
    case PictureId::UsableIcons:
      return {{}, art::usable_icons};
    case PictureId::UsableMarks:
      return {{}, art::usable_marks};
    case PictureId::DecalSheet:
      return {{}, art::decal_sheet};
    case PictureId::DeepDecalSheet:
      return {{}, art::deep_decal_sheet};
    case PictureId::RobotShadow:
      return {{}, art::robot_shadow};
    case PictureId::RobotWalk:
      return {{}, art::robot_walk};
    case PictureId::RobotScan:
      return {{}, art::robot_scan};
    case PictureId::RobotTeleportIn:
      return {{}, art::robot_teleport_in};
    case PictureId::RobotTeleportOut:
      return {{}, art::robot_teleport_out};
    case PictureId::ProbeBody:
      return {{}, art::probe_body};
    case PictureId::ProbeShadow:
      return {{}, art::probe_shadow};
    case PictureId::ProbeTeleportIn:
      return {{}, art::probe_teleport_in};
    case PictureId::ProbeTeleportOut:
      return {{}, art::probe_teleport_out};
    case PictureId::CallScanA:
      return {{}, art::call_scan_a};
    case PictureId::CallScanB:
      return {{}, art::call_scan_b};
    case PictureId::CallScanC:
      return {{}, art::call_scan_c};
    case PictureId::CallLocation:
      return {{}, art::call_location};
    case PictureId::CallDetectA:
      return {{}, art::call_detect_a};
    case PictureId::CallDetectB:
      return {{}, art::call_detect_b};
    case PictureId::CallDetect3Row:
      return {{}, art::call_detect_3_row};
    case PictureId::CallDetect3BendA:
      return {{}, art::call_detect_3_bend_a};
    case PictureId::CallDetect3BendB:
      return {{}, art::call_detect_3_bend_b};
    case PictureId::CallUse:
      return {{}, art::call_use};
    case PictureId::LauncherChargeUp:
      return {{}, art::launcher_charge_up};
    case PictureId::LauncherChargeSide:
      return {{}, art::launcher_charge_side};
    case PictureId::LauncherBurstUp:
      return {{}, art::launcher_burst_up};
    case PictureId::LauncherBurstSide:
      return {{}, art::launcher_burst_side};
    case PictureId::LauncherPlate:
      return {{}, art::launcher_plate};
    // Flat pictures again: the place inside the braces decides the kind, and the order of the
    // cases has no effect.
    case PictureId::ArrowLeft:
      return {art::arrow_left, {}};
    case PictureId::ArrowCurved:
      return {art::arrow_curved, {}};
    case PictureId::ArrowUp:
      return {art::arrow_up, {}};
    case PictureId::ArrowLong:
      return {art::arrow_long, {}};
    case PictureId::LogoBanner:
      return {art::logo_banner, {}};
    case PictureId::NotFound:
      return {art::not_found, {}};
    case PictureId::DebuggingIcon:
      return {art::debugging_icon, {}};
    case PictureId::CodeCover:
      return {art::code_cover, {}};
    case PictureId::ForwardHighlight:
      return {art::forward_highlight, {}};
    case PictureId::LeftHighlight:
      return {art::left_highlight, {}};
    case PictureId::LocationHighlight:
      return {art::location_highlight, {}};
    case PictureId::LaunchLandings:
      return {art::launch_landings, {}};
    case PictureId::Ending:
      return {art::ending, {}};
  }
  // There is no default case, so a compiler that checks switches over enumerations can report an
  // enumerator left out above. Calling an empty std::function from the Art returned here throws
  // std::bad_function_call.
  return {};
}

}  // namespace tessarine::pictures
