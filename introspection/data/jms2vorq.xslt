<?xml version="1.0" encoding="UTF-8"?>
<!--
  One JMS module descriptor (config/jms/*.xml) to the node templates of its resources, each written
  as JSON text followed by a comma, kind after kind: connection factories, uniform distributed
  queues and topics, SAF error handlings, SAF imported destinations, SAF remote contexts, foreign
  servers and quotas. The JMS module generator puts the module's name in place of
  "MODULE_PLACEHOLDER". Where an element may occur more than once, the first occurrence counts.
-->
<xsl:stylesheet version="2.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:xs="http://www.w3.org/2001/XMLSchema"
    xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xmlns:c="http://xmlns.oracle.com/weblogic/weblogic-jms"
    xmlns:json="urn:vorq:introspection:json"
    xmlns:f="urn:vorq:introspection:jms"
    exclude-result-prefixes="#all">

  <xsl:output method="text" encoding="UTF-8"/>

  <!--
    JSON strings, escaped as the program's JSON writer escapes them: quote, backslash and the
    short escapes, every other control character below U+0020, "<", ">", "&", U+2028 and U+2029
    as \uXXXX, everything else as it is. The driver looks for names that it escaped with that
    writer (a cluster's product placeholder, a data source's targets) in this stylesheet's output.
    The four domain stylesheets (config2vorq, config2model, jdbc2vorq, jms2vorq) hold these two
    functions word for word: each is written to the working directory and may be replaced by a
    user's copy on its own, so none can include a shared file.
  -->
  <xsl:function name="json:string" as="xs:string">
    <xsl:param name="text" as="xs:string"/>
    <xsl:sequence select="concat('&quot;',
        if (matches($text, '[&quot;\\&lt;&gt;&amp;&#x2028;&#x2029;\p{Cc}]'))
        then string-join(for $c in string-to-codepoints($text) return json:escape($c), '')
        else $text, '&quot;')"/>
  </xsl:function>

  <xsl:function name="json:escape" as="xs:string">
    <xsl:param name="c" as="xs:integer"/>
    <xsl:choose>
      <xsl:when test="$c = 34">\"</xsl:when>
      <xsl:when test="$c = 92">\\</xsl:when>
      <xsl:when test="$c = 8">\b</xsl:when>
      <xsl:when test="$c = 12">\f</xsl:when>
      <xsl:when test="$c = 10">\n</xsl:when>
      <xsl:when test="$c = 13">\r</xsl:when>
      <xsl:when test="$c = 9">\t</xsl:when>
      <xsl:when test="$c lt 32 or $c = (38, 60, 62, 8232, 8233)">
        <xsl:sequence select="concat('\u', string-join(for $shift in (4096, 256, 16, 1)
            return substring('0123456789abcdef', ($c idiv $shift) mod 16 + 1, 1), ''))"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:sequence select="codepoints-to-string($c)"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:function>

  <xsl:function name="json:member" as="xs:string">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="json" as="xs:string"/>
    <xsl:sequence select="concat(json:string($key), ':', $json)"/>
  </xsl:function>

  <xsl:function name="json:object" as="xs:string">
    <xsl:param name="members" as="xs:string*"/>
    <xsl:sequence select="concat('{', string-join($members, ','), '}')"/>
  </xsl:function>

  <xsl:function name="json:array" as="xs:string">
    <xsl:param name="items" as="xs:string*"/>
    <xsl:sequence select="concat('[', string-join($items, ','), ']')"/>
  </xsl:function>

  <!-- The value wrapper {"_value": text}. -->
  <xsl:function name="json:value" as="xs:string">
    <xsl:param name="text" as="xs:string"/>
    <xsl:sequence select="json:object(json:member('_value', json:string($text)))"/>
  </xsl:function>

  <!-- "key":{"_value": text of the first node}, or nothing when there is no node. -->
  <xsl:function name="json:optional" as="xs:string?">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="nodes" as="node()*"/>
    <xsl:sequence select="if (exists($nodes)) then json:member($key, json:value(string($nodes[1]))) else ()"/>
  </xsl:function>

  <!-- End of the JSON text helpers. -->

  <xsl:variable name="module" select="'MODULE_PLACEHOLDER'"/>

  <!-- The element, unless it is marked xsi:nil. -->
  <xsl:function name="f:unless-nil" as="element()?">
    <xsl:param name="element" as="element()?"/>
    <xsl:sequence select="$element[not(@xsi:nil = ('true', '1'))]"/>
  </xsl:function>

  <!-- "key":{"_value": prefix + text of the first node}, or nothing when there is no node. -->
  <xsl:function name="f:reference" as="xs:string?">
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="prefix" as="xs:string"/>
    <xsl:param name="nodes" as="node()*"/>
    <xsl:sequence select="if (exists($nodes))
                          then json:member($key, json:value(concat($prefix, string($nodes[1]))))
                          else ()"/>
  </xsl:function>

  <!-- The members "vorqId" and "name" that close the properties of a node template or list item. -->
  <xsl:function name="f:identity" as="xs:string*">
    <xsl:param name="vorqId" as="xs:string"/>
    <xsl:param name="name" as="xs:string"/>
    <xsl:sequence select="json:member('vorqId', json:value($vorqId)), json:member('name', json:value($name))"/>
  </xsl:function>

  <!--
    One node template and its comma. The key is also its id and vorqId. Every resource requires its
    module; those that live on a sub-deployment require that too when they name one.
  -->
  <xsl:function name="f:node-template" as="xs:string">
    <xsl:param name="resource" as="element()"/>
    <xsl:param name="type" as="xs:string"/>
    <xsl:param name="key" as="xs:string"/>
    <xsl:param name="on-sub-deployment" as="xs:boolean"/>
    <xsl:param name="properties" as="xs:string*"/>
    <xsl:variable name="name" select="string($resource/@name)"/>
    <xsl:variable name="sub-deployment" select="$resource/c:sub-deployment-name[1]"/>
    <xsl:variable name="requirements" as="xs:string*" select="
        if ($on-sub-deployment and exists($sub-deployment))
        then json:member('zqj.wls.SubDeployment',
                         json:array(json:string(concat('zqj.wls.SubDeployment-', $sub-deployment))))
        else (),
        json:member('zqj.wls.JmsModule', json:array(json:string(concat('zqj.wls.JmsModule-', $module))))"/>
    <xsl:sequence select="concat(json:member($key, json:object((
        json:member('id', json:string($key)),
        json:member('name', json:string($name)),
        json:member('type', json:string($type)),
        json:member('properties', json:object(($properties, f:identity($key, $name)))),
        json:member('requirements', json:object($requirements)),
        json:member('capabilities', '{}')))), ',')"/>
  </xsl:function>

  <!-- The key of a resource that belongs to the module. -->
  <xsl:function name="f:module-key" as="xs:string">
    <xsl:param name="type" as="xs:string"/>
    <xsl:param name="resource" as="element()"/>
    <xsl:sequence select="concat($type, '-', $module, '-', $resource/@name)"/>
  </xsl:function>

  <xsl:template match="/">
    <xsl:variable name="jms" select="c:weblogic-jms[1]"/>
    <xsl:apply-templates select="$jms/c:connection-factory"/>
    <xsl:apply-templates select="$jms/c:uniform-distributed-queue"/>
    <xsl:apply-templates select="$jms/c:uniform-distributed-topic"/>
    <xsl:apply-templates select="$jms/c:saf-error-handling"/>
    <xsl:apply-templates select="$jms/c:saf-imported-destinations"/>
    <xsl:apply-templates select="$jms/c:saf-remote-context"/>
    <xsl:apply-templates select="$jms/c:foreign-server"/>
    <xsl:apply-templates select="$jms/c:quota"/>
  </xsl:template>

  <xsl:template match="c:connection-factory">
    <xsl:value-of select="f:node-template(., 'zqj.wls.JmsConnectionFactory',
        f:module-key('zqj.wls.JmsConnectionFactory', .), true(), (
        json:optional('attachJmsxUserId', c:security-params/c:attach-jmsx-user-id),
        json:optional('clientIdPolicy', c:client-params/c:client-id-policy),
        json:optional('maxMessagesPerSession', c:client-params/c:messages-maximum),
        json:optional('subscriptionSharingPolicy', c:client-params/c:subscription-sharing-policy),
        json:optional('xaConnectionFactoryEnabled',
                      c:transaction-params/c:xa-connection-factory-enabled),
        json:optional('jndiName', c:jndi-name),
        json:optional('sendTimeout', c:default-delivery-params/c:send-timeout),
        json:optional('loadBalancingEnabled', c:load-balancing-params/c:load-balancing-enabled),
        json:optional('serverAffinityEnabled', c:load-balancing-params/c:server-affinity-enabled),
        json:optional('transactionTimeout', c:transaction-params/c:transaction-timeout)))"/>
  </xsl:template>

  <!-- What uniform distributed queues and topics have in common, in the order both write it. -->
  <xsl:function name="f:destination-delivery" as="xs:string*">
    <xsl:param name="destination" as="element()"/>
    <xsl:sequence select="
        json:optional('expirationPolicy', $destination/c:delivery-failure-params/c:expiration-policy),
        json:optional('redeliveryLimit', $destination/c:delivery-failure-params/c:redelivery-limit),
        json:optional('expirationLoggingFormat',
                      $destination/c:delivery-failure-params/c:expiration-logging-policy),
        json:optional('forwardDelay', $destination/c:forward-delay),
        json:optional('redeliveryDelay', $destination/c:delivery-params-overrides/c:redelivery-delay)"/>
  </xsl:function>

  <xsl:function name="f:destination-limits" as="xs:string*">
    <xsl:param name="destination" as="element()"/>
    <xsl:sequence select="
        f:reference('quotaId', 'zqj.wls.Quota-', $destination/c:quota),
        json:optional('maximumMessageSize', $destination/c:maximum-message-size)"/>
  </xsl:function>

  <xsl:template match="c:uniform-distributed-queue">
    <xsl:value-of select="f:node-template(., 'zqj.wls.DistributedQueue',
        f:module-key('zqj.wls.DistributedQueue', .), true(), (
        json:optional('jndiName', c:jndi-name),
        f:reference('errorDestinationId', concat('zqj.wls.DistributedQueue-', $module, '-'),
                    c:delivery-failure-params/c:error-destination),
        f:destination-delivery(.),
        json:optional('loadBalancingPolicy', c:load-balancing-policy),
        json:optional('resetDeliveryCountOnForward', c:reset-delivery-count-on-forward),
        f:destination-limits(.)))"/>
  </xsl:template>

  <xsl:template match="c:uniform-distributed-topic">
    <xsl:value-of select="f:node-template(., 'zqj.wls.DistributedTopic',
        f:module-key('zqj.wls.DistributedTopic', .), true(), (
        json:optional('jndiName', c:jndi-name),
        f:destination-delivery(.),
        json:optional('forwardingPolicy', c:forwarding-policy),
        json:optional('deliveryMode', c:delivery-params-overrides/c:delivery-mode),
        json:optional('jmsCreateDestinationIdentifier', c:jms-create-destination-identifier),
        f:destination-limits(.)))"/>
  </xsl:template>

  <xsl:template match="c:saf-error-handling">
    <xsl:value-of select="f:node-template(., 'zqj.wls.SafErrorHandling',
        f:module-key('zqj.wls.SafErrorHandling', .), false(), (
        json:optional('logFormat', f:unless-nil(c:log-format[1])),
        json:optional('policy', c:policy),
        json:optional('safErrorDestination', c:saf-error-destination)))"/>
  </xsl:template>

  <xsl:template match="c:saf-imported-destinations">
    <xsl:variable name="module-prefix" select="concat($module, '-')"/>
    <xsl:value-of select="f:node-template(., 'zqj.wls.SafImportedDestination',
        f:module-key('zqj.wls.SafImportedDestination', .), true(), (
        json:optional('jndiPrefix', c:jndi-prefix),
        json:optional('localJndiName', c:local-jndi-name),
        json:optional('nonPersistentQos', c:non-persistent-qos),
        json:optional('persistentQos', c:persistent-qos),
        json:optional('policy', c:policy),
        json:optional('remoteJndiName', c:remote-jndi-name),
        f:reference('safErrorHandlingId', 'zqj.wls.SafErrorHandling-',
                    f:unless-nil(c:saf-error-handling[1])),
        f:reference('safRemoteContextId', 'zqj.wls.SafRemoteContext-',
                    f:unless-nil(c:saf-remote-context[1])),
        json:optional('timeToLiveDefault', c:time-to-live-default),
        json:optional('unitOfOrderRouting', c:unit-of-order-routing),
        json:optional('useSafTimeToLiveDefault', c:use-saf-time-to-live-default),
        if (exists(c:saf-queue))
        then json:member('safQueue', json:array(for $queue in c:saf-queue return json:object((
            json:optional('localJndiName', $queue/c:local-jndi-name),
            json:optional('nonPersistentQos', $queue/c:non-persistent-qos),
            json:optional('persistentQos', $queue/c:persistent-qos),
            json:optional('remoteJndiName', $queue/c:remote-jndi-name),
            json:optional('timeToLiveDefault', $queue/c:time-to-live-default),
            json:optional('unitOfOrderRouting', $queue/c:unit-of-order-routing),
            json:optional('useSafTimeToLiveDefault', $queue/c:use-saf-time-to-live-default),
            f:identity(concat($module-prefix, $queue/@name), string($queue/@name))))))
        else ()))"/>
  </xsl:template>

  <xsl:template match="c:saf-remote-context">
    <xsl:variable name="login" select="c:saf-login-context[1]"/>
    <xsl:value-of select="f:node-template(., 'zqj.wls.SafRemoteContext',
        f:module-key('zqj.wls.SafRemoteContext', .), false(), (
        json:optional('loginUrl', $login/c:loginURL),
        json:optional('username', $login/c:username),
        if (exists($login/c:username)) then json:member('password', json:value('?')) else ()))"/>
  </xsl:template>

  <xsl:template match="c:foreign-server">
    <xsl:variable name="module-prefix" select="concat($module, '-')"/>
    <xsl:value-of select="f:node-template(., 'zqj.wls.ForeignServer',
        concat('zqj.wls.ForeignServer-', @name), false(), (
        json:optional('initialContextFactory', c:initial-context-factory),
        json:optional('defaultTargetingEnabled', c:default-targeting-enabled),
        json:optional('jndiProperties', c:jndi-property[1]/c:value),
        json:optional('connectionUrl', c:connection-url),
        json:optional('jndiPropertiesCredential', c:jndi-properties-credential-encrypted),
        if (exists(c:foreign-destination))
        then json:member('foreignDestination', json:array(
            for $destination in c:foreign-destination return json:object((
                json:optional('localJndiName', $destination/c:local-jndi-name),
                json:optional('remoteJndiName', $destination/c:remote-jndi-name),
                f:identity(concat($module-prefix, $destination/@name),
                           string($destination/@name))))))
        else (),
        if (exists(c:foreign-connection-factory))
        then json:member('foreignConnectionFactory', json:array(
            for $factory in c:foreign-connection-factory return json:object((
                json:optional('localJndiName', $factory/c:local-jndi-name),
                json:optional('remoteJndiName', $factory/c:remote-jndi-name),
                json:optional('username', $factory/c:username),
                json:optional('password', $factory/c:password-encrypted),
                f:identity(concat($module-prefix, $factory/@name), string($factory/@name))))))
        else ()))"/>
  </xsl:template>

  <xsl:template match="c:quota">
    <xsl:value-of select="f:node-template(., 'zqj.wls.Quota', concat('zqj.wls.Quota-', @name),
        false(), (
        f:reference('jmsModuleId', 'zqj.wls.JmsModule-', c:jms-module-id),
        json:optional('policy', c:policy),
        json:optional('shared', c:shared),
        json:optional('messageMaximum', c:messages-maximum)))"/>
  </xsl:template>

</xsl:stylesheet>
