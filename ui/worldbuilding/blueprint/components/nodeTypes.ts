/**
 * The card drawn for each node type, and the drawing of connections. Kept in
 * constants so the canvas never sees a new table.
 */
import type { EdgeTypes, NodeTypes } from '@xyflow/react';
import { EDGE_TYPE } from '../model/connections';
import { LabelledEdge } from './edges/LabelledEdge';
import { GroupNode } from './nodes/GroupNode';
import { ImageNode } from './nodes/ImageNode';
import { PlaylistNode } from './nodes/PlaylistNode';
import { PostItNode } from './nodes/PostItNode';
import { PreviewCardNode } from './nodes/PreviewCardNode';
import { VideoNode } from './nodes/VideoNode';
import { WikiCardNode } from './nodes/WikiCardNode';

export const NODE_COMPONENTS: NodeTypes = {
  characterNode: WikiCardNode,
  locationNode: WikiCardNode,
  powerNode: WikiCardNode,
  factionNode: WikiCardNode,
  bestiaryNode: WikiCardNode,
  floraNode: WikiCardNode,
  artifactNode: WikiCardNode,
  default: WikiCardNode,
  noteNode: PreviewCardNode,
  chapterNode: PreviewCardNode,
  postItNode: PostItNode,
  imageNode: ImageNode,
  youtubeNode: VideoNode,
  playlistNode: PlaylistNode,
  group: GroupNode,
};

/** Every stored connection has the one type; it is drawn with its label above the cards. */
export const EDGE_COMPONENTS: EdgeTypes = {
  [EDGE_TYPE]: LabelledEdge,
};
